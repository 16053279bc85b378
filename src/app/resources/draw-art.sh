#!/usr/bin/env bash
# Draws the splash picture (splash.jpg, 254 x 254) and the application icon
# (nimbo-configurator.png, 128 x 128) with ImageMagick. The committed files are the
# output of this script; run it again only to change the art.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# A cloud: overlapping white circles on a flat base.
cloud() {  # x-offset y-offset scale
  local x=$1 y=$2 s=$3
  awk -v x="$x" -v y="$y" -v s="$s" 'BEGIN {
    printf "circle %d,%d %d,%d ", x+60*s, y+70*s, x+60*s, y+38*s;
    printf "circle %d,%d %d,%d ", x+105*s, y+55*s, x+105*s, y+8*s;
    printf "circle %d,%d %d,%d ", x+150*s, y+72*s, x+150*s, y+40*s;
    printf "roundrectangle %d,%d %d,%d %d,%d", x+28*s, y+60*s, x+182*s, y+104*s, 22*s, 22*s;
  }'
}

convert -size 254x254 gradient:'#2a6db5-#174a86' \
  -fill '#ffd23f' -stroke '#f2a900' -strokewidth 3 -draw 'circle 178,62 178,26' \
  -stroke none -fill white -draw "$(cloud 22 38 1.0)" \
  -stroke '#d8e8f7' -strokewidth 4 -fill none \
  -draw 'line 70,150 62,170' -draw 'line 105,150 97,170' -draw 'line 140,150 132,170' \
  -stroke none -fill white -font DejaVu-Sans-Bold -pointsize 44 -gravity north \
  -annotate +0+172 'Nimbo' \
  -font DejaVu-Sans -pointsize 19 -annotate +0+222 'Configurator' \
  -quality 92 splash.jpg

convert -size 128x128 xc:none \
  -fill '#1d5fa8' -draw 'roundrectangle 4,4 123,123 22,22' \
  -fill '#ffd23f' -draw 'circle 88,40 88,18' \
  -fill white -draw "$(cloud 4 22 0.58)" \
  -stroke white -strokewidth 5 \
  -draw 'line 38,100 32,114' -draw 'line 62,100 56,114' -draw 'line 86,100 80,114' \
  -depth 8 PNG32:nimbo-configurator.png
