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
