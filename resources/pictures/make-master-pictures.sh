#!/usr/bin/env bash
# Draws the recovery wizard's pictures with ImageMagick: the side picture (BMP_MASTER.png,
# 164 x 314) and the logo of the heading band (BMP_MASTER_ICO.png, 48 x 48, transparent).
# The pictures are committed; run this again after changing a drawing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A page with a folded corner and three lines of text: its top left corner at x,y, w x h.
page() {
  local x=$1 y=$2 w=$3 h=$4 f=$(($4 / 4))
  cat <<MVG
fill '#fbfdff' stroke '#8fb9d6' stroke-width 1
polygon $x,$y $((x + w - f)),$y $((x + w)),$((y + f)) $((x + w)),$((y + h)) $x,$((y + h))
fill '#d6e8f4'
polygon $((x + w - f)),$y $((x + w - f)),$((y + f)) $((x + w)),$((y + f))
stroke '#b7d3e6'
line $((x + 3)),$((y + h / 3)) $((x + w - 4)),$((y + h / 3))
line $((x + 3)),$((y + h / 2)) $((x + w - 4)),$((y + h / 2))
line $((x + 3)),$((y + 2 * h / 3)) $((x + w - 7)),$((y + 2 * h / 3))
MVG
}

# Side picture: a disk seen at an angle, found pages rising from it, a magnifying glass.
{
  cat <<'MVG'
stroke none fill '#ffffff14'
polygon 0,60 164,0 164,90 0,190
fill '#0b2f5e'
ellipse 70,262 64,24 0,360
fill '#e9f4fb' stroke '#9cc6e0' stroke-width 1
ellipse 70,254 64,24 0,360
fill none stroke '#b9d7ea'
ellipse 70,254 48,18 0,360
ellipse 70,254 32,12 0,360
fill '#5d8fb5' stroke none
ellipse 70,254 8,3 0,360
push graphic-context
fill none stroke '#ffffff70' stroke-width 2 stroke-dasharray 3 5
path 'M 60,232 Q 20,180 32,132'
path 'M 84,232 Q 70,204 62,178'
pop graphic-context
MVG
  page 20 98 26 32
  page 50 146 22 28
  page 14 178 18 23
  cat <<'MVG'
fill '#ffffff30' stroke '#ffffff' stroke-width 6
circle 104,96 104,128
stroke '#24384f' stroke-width 10 stroke-linecap round
line 128,121 150,144
stroke '#3c5a7a' stroke-width 6
line 129,122 149,143
MVG
} >"$work/side.mvg"
convert -size 164x314 gradient:'#0d3b75'-'#2f93c8' -draw "$(cat "$work/side.mvg")" -strip BMP_MASTER.png

# Logo: a page under a magnifying glass.
{
  page 6 6 24 31
  cat <<'MVG'
fill '#cfe7f7a0' stroke '#1f5f9e' stroke-width 4
circle 28,26 28,38
stroke '#24384f' stroke-width 6 stroke-linecap round
line 37,35 43,41
MVG
} >"$work/logo.mvg"
convert -size 48x48 xc:none -draw "$(cat "$work/logo.mvg")" -strip BMP_MASTER_ICO.png

# The recovery-type page's four pictures for the heading band (72 x 48, on the band's white):
# save to a folder, burn a disc, write an ISO image file, upload by FTP.
disc() {
  local cx=$1 cy=$2 r=$3
  cat <<MVG
fill '#e9f1f8' stroke '#8fa9c2' stroke-width 1
circle $cx,$cy $((cx + r)),$cy
fill none stroke '#c7d9ea'
circle $cx,$cy $((cx + r * 3 / 4)),$cy
circle $cx,$cy $((cx + r / 2)),$cy
fill '#ffffff' stroke '#8fa9c2'
circle $cx,$cy $((cx + r / 5)),$cy
fill '#ffffff90' stroke none
path 'M $((cx - r + 3)),$((cy - 2)) A $r,$r 0 0,1 $((cx - 2)),$((cy - r + 3)) L $cx,$cy Z'
MVG
}
arrow() {  # a thick arrow from x,y1 to x,y2 (down when y2 > y1)
  local x=$1 y1=$2 y2=$3 c=$4 d=$(( $3 > $2 ? 1 : -1 ))
  cat <<MVG
stroke '$c' stroke-width 5 stroke-linecap round fill none
line $x,$y1 $x,$((y2 - d * 5))
stroke none fill '$c'
polygon $((x - 8)),$((y2 - d * 7)) $((x + 8)),$((y2 - d * 7)) $x,$((y2 + d * 2))
MVG
}
{
  cat <<'MVG'
fill '#f3c44f' stroke '#c99a25' stroke-width 1
polygon 14,16 27,16 31,20 58,20 58,42 14,42
fill '#f8d775'
polygon 14,24 58,24 58,42 14,42
MVG
  arrow 36 3 30 '#1f5f9e'
} >"$work/save.mvg"
convert -size 72x48 xc:white -draw "$(cat "$work/save.mvg")" -strip BMP_RECOVER_SAVE.png
{
  disc 30 25 20
  cat <<'MVG'
fill '#ff8a1f' stroke '#d2571a' stroke-width 1
path 'M 56,44 C 44,42 46,30 52,24 C 52,30 55,31 57,30 C 55,24 58,17 63,14 C 62,22 70,27 68,36 C 67,41 62,44 56,44 Z'
fill '#ffd34d' stroke none
path 'M 57,42 C 52,40 53,34 56,31 C 57,35 60,35 61,33 C 63,37 62,41 57,42 Z'
MVG
} >"$work/burn.mvg"
convert -size 72x48 xc:white -draw "$(cat "$work/burn.mvg")" -strip BMP_RECOVER_BURN.png
{
  page 34 4 30 40
  disc 24 26 18
  cat <<'MVG'
fill '#1f5f9e' stroke none
font-size 9 font DejaVu-Sans-Bold
text 41,42 'ISO'
MVG
} >"$work/iso.mvg"
convert -size 72x48 xc:white -draw "$(cat "$work/iso.mvg")" -strip BMP_RECOVER_ISO.png
{
  cat <<'MVG'
fill '#cfe5f7' stroke '#2f78c4' stroke-width 2
circle 28,26 28,6
fill none stroke '#2f78c4' stroke-width 1
ellipse 28,26 9,20 0,360
line 8,26 48,26
path 'M 11,16 Q 28,21 45,16'
path 'M 11,36 Q 28,31 45,36'
MVG
  arrow 60 42 6 '#2e9a45'
} >"$work/ftp.mvg"
convert -size 72x48 xc:white -draw "$(cat "$work/ftp.mvg")" -strip BMP_RECOVER_FTP.png
