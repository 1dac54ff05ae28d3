#!/usr/bin/env bash
# Draws the pictures of the main window's small dialogs with ImageMagick: the banners of the
# about box, the community box and the where-are-my-files box, the four pictures of the
# where box's steps and the community box's network buttons (normal and under the mouse).
# Run it again after a change here; the PNG files it writes are committed beside it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

dark='#1d4f91'
mid='#2f78c4'
light='#6fb3ea'

# A banner: a blue sky with a disk platter on the left and file cards rising from it.
# $1 file, $2 width, $3 height
banner() {
  local f=$1 w=$2 h=$3
  local cx=$((h * 7 / 10)) cy=$((h * 11 / 10)) r=$((h * 9 / 10))
  convert -size "${w}x${h}" gradient:"$mid"-"$dark" -rotate 0 \
    -fill 'rgba(255,255,255,0.10)' -draw "circle $((w - 40)),-30 $((w + 60)),-30" \
    -fill 'rgba(255,255,255,0.07)' -draw "circle $((w - 140)),$((h + 20)) $((w - 40)),$((h + 20))" \
    -fill '#e9eef5' -stroke '#b9c6d6' -strokewidth 2 -draw "circle $cx,$cy $((cx + r)),$cy" \
    -fill '#d3dce8' -stroke '#b9c6d6' -draw "circle $cx,$cy $((cx + r * 7 / 10)),$cy" \
    -fill '#c0ccdb' -stroke '#a9b8cb' -draw "circle $cx,$cy $((cx + r * 4 / 10)),$cy" \
    -fill '#8a9bb1' -stroke none -draw "circle $cx,$cy $((cx + r / 10)),$cy" \
    -stroke '#5d6f86' -strokewidth 5 -draw "line $((cx + r * 8 / 10)),$((cy - r * 6 / 10)) $((cx + r / 10)),$((cy - r / 10))" \
    "$f.tmp.png"
  # File cards floating up and to the right of the platter.
  local x=$((w - 212)) y=$((h / 5))
  convert "$f.tmp.png" \
    -stroke '#ffffff' -strokewidth 2 -fill 'rgba(255,255,255,0.25)' \
    -draw "roundrectangle $x,$((y + 26)) $((x + 34)),$((y + 70)) 4,4" \
    -fill 'rgba(255,255,255,0.55)' \
    -draw "roundrectangle $((x + 48)),$((y + 10)) $((x + 86)),$((y + 58)) 4,4" \
    -fill '#ffffff' -stroke none \
    -draw "roundrectangle $((x + 102)),$((y - 4)) $((x + 144)),$((y + 50)) 4,4" \
    -fill "$mid" \
    -draw "rectangle $((x + 110)),$((y + 8)) $((x + 136)),$((y + 11))" \
    -draw "rectangle $((x + 110)),$((y + 17)) $((x + 136)),$((y + 20))" \
    -draw "rectangle $((x + 110)),$((y + 26)) $((x + 128)),$((y + 29))" \
    -fill '#ffd54a' -draw "polygon $((x + 150)),$((y + 30)) $((x + 170)),$((y + 12)) $((x + 190)),$((y + 30)) $((x + 178)),$((y + 30)) $((x + 178)),$((y + 52)) $((x + 162)),$((y + 52)) $((x + 162)),$((y + 30))" \
    "$f"
  rm -f "$f.tmp.png"
}

banner about.png 420 140
banner community.png 420 120
banner where.png 374 150

# The where box's steps, 120 x 120 on white.
step_base() {
  convert -size 120x120 xc:white -fill '#eaf3fc' -stroke none -draw "circle 60,60 60,4" "$1"
}
# 1: a folder with files in it, one of them struck through (deleted).
step_base where-1.png
convert where-1.png -fill '#f3c04a' -stroke '#c8962a' -strokewidth 2 \
  -draw "roundrectangle 22,40 98,94 5,5" -draw "roundrectangle 22,32 56,44 4,4" \
  -fill white -stroke '#9aa9bb' -draw "rectangle 34,28 62,66" -draw "rectangle 58,24 86,62" \
  -stroke '#d9453b' -strokewidth 3 -draw "line 62,30 82,56" \
  -fill '#f7cf63' -stroke '#c8962a' -strokewidth 2 -draw "roundrectangle 20,52 100,96 5,5" where-1.png
# 2: a box of lost-and-found folders.
step_base where-2.png
convert where-2.png -fill '#c99a62' -stroke '#8c6636' -strokewidth 2 \
  -draw "polygon 24,54 60,40 96,54 60,68" \
  -fill '#f3c04a' -stroke '#c8962a' -draw "roundrectangle 40,30 70,52 3,3" -draw "roundrectangle 56,26 84,50 3,3" \
  -fill '#d8ad78' -stroke '#8c6636' -draw "polygon 24,54 60,68 60,100 24,86" \
  -fill '#bb8a52' -draw "polygon 96,54 60,68 60,100 96,86" \
  -fill white -stroke none -draw "roundrectangle 66,74 90,84 2,2" where-2.png
# 3: a magnifier over the sectors of a disk (found by content).
step_base where-3.png
convert where-3.png -fill '#dfe6ef' -stroke '#9aa9bb' -strokewidth 2 -draw "circle 54,56 54,18" \
  -fill '#c7d2df' -draw "circle 54,56 54,32" -fill '#8a9bb1' -stroke none -draw "circle 54,56 54,50" \
  -fill 'rgba(255,255,255,0.55)' -stroke "$mid" -strokewidth 6 -draw "circle 70,68 70,46" \
  -stroke "$dark" -strokewidth 10 -draw "line 86,84 102,100" where-3.png
# 4: a file going back into a folder (recovered).
step_base where-4.png
convert where-4.png -fill '#f3c04a' -stroke '#c8962a' -strokewidth 2 \
  -draw "roundrectangle 20,56 100,100 5,5" -draw "roundrectangle 20,48 52,60 4,4" \
  -fill white -stroke '#9aa9bb' -draw "rectangle 44,18 76,58" \
  -fill '#3a9d4b' -stroke none -draw "polygon 48,60 60,74 72,60 65,60 65,40 55,40 55,60" \
  -fill '#f7cf63' -stroke '#c8962a' -strokewidth 2 -draw "roundrectangle 18,68 102,102 5,5" where-4.png

# Community buttons, 63 x 69: a round badge in the network's colour with its initials; under
# the mouse the badge is lighter and lifted.
# $1 name, $2 colour, $3 initials, $4 point size
button() {
  local name=$1 colour=$2 text=$3 size=$4
  for state in normal hover; do
    local y=31 shade='rgba(0,0,0,0.18)' fill=$colour
    if [ $state = hover ]; then y=28; shade='rgba(0,0,0,0.28)'; fill="$(convert xc:"$colour" -modulate 118 -format '#%[hex:p{0,0}]' info:)"; fi
    convert -size 63x69 xc:none \
      -fill "$shade" -draw "ellipse 31,62 20,4 0,360" \
      -fill "$fill" -stroke 'rgba(255,255,255,0.9)' -strokewidth 2 -draw "circle 31,$y 31,$((y - 27))" \
      -stroke none -fill white -font DejaVu-Sans-Bold -pointsize "$size" -gravity north \
      -annotate +0+$((y - 13 - size / 3)) "$text" \
      "community-$name-$state.png"
  done
}
button facebook '#3b5998' 'f' 30
button twitter '#1da1f2' 't' 30
button googleplus '#db4437' 'g+' 24
button linkedin '#0a66c2' 'in' 24
button vk '#4a76a8' 'vk' 24
