#!/bin/bash
# Draws the demo line's pictures with ImageMagick: the page background, the footer keys' icons at the
# three screen resolutions and the alarm symbols. Run by hand after a change; the build does not.
# Every shape is drawn on a 64 x 64 grid at four times the size and then scaled down, so no font is
# needed and the output does not depend on the machine.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p Orm_Cabinet Standard Symbols

# The page background, 1280 x 1024: a calm blue-grey gradient with a title band, two panels and the
# darker band the footer keys stand on. 8-bit palette, RLE8: every row is a few runs of one colour.
convert -size 1280x1024 gradient:'#26364a'-'#121b26' \
    -fill '#1d2a3a' -draw 'rectangle 0,0 1279,71' \
    -fill '#3d6f9f' -draw 'rectangle 0,72 1279,73' \
    -fill '#1a2634' -stroke '#34495f' -draw 'rectangle 24,100 627,880' -draw 'rectangle 652,100 1255,880' \
    -stroke none -fill '#0f161f' -draw 'rectangle 0,908 1279,1023' \
    -fill '#34495f' -draw 'rectangle 0,907 1279,907' \
    +dither -colors 200 -type palette -compress RLE BMP3:Orm_Cabinet/Orm_Cabinet.bmp

# One icon: $1 the name, then the drawing on the 64 grid. Key sizes: 40, 51 and 64 pixels for
# 800, 1024 and 1280 columns. A GIF has one bit of transparency, so the edge is cut at half cover.
icon() {
    local name=$1 mvg=$2
    local res size
    for res in 800 1024 1280; do
        case $res in 800) size=40 ;; 1024) size=51 ;; 1280) size=64 ;; esac
        convert -size 256x256 xc:none -draw "scale 4,4 $mvg" -filter Box -resize "${size}x${size}" \
            -channel A -threshold 50% +channel -strip "Standard/${name}_${res}.gif"
    done
}

# Alarm test: a yellow warning triangle with an exclamation mark.
icon F_FollowUpMalFunction "
    fill '#f2c200' stroke '#3a2e00' stroke-width 3 stroke-linejoin round polygon 32,6 60,56 4,56
    stroke none fill '#3a2e00' roundrectangle 29,20 35,42 3,3 circle 32,49 32,45.5"

# Exit: a door and a green arrow out of it.
icon F_Exit "
    fill '#8a9bb0' stroke '#26323f' stroke-width 3 rectangle 8,6 34,58
    fill '#26323f' stroke none circle 28,33 28,30.5
    fill '#2fbf4a' stroke '#0d4a18' stroke-width 2 polygon 30,26 44,26 44,16 60,32 44,48 44,38 30,38"

# Help: a question mark in a blue disc; its hook is an open polyline along an ellipse.
hook=$(awk 'BEGIN { for (k = 0; k <= 24; k++) { a = 3.14159265 * (1 + k * 1.4 / 24);
    printf "%s%.2f,%.2f", (k ? " " : ""), 32 + 10.5 * cos(a), 23 + 10 * sin(a) } }')
icon F_Help "
    fill '#2f7fd8' stroke '#0c2f57' stroke-width 3 circle 32,32 32,4
    fill none stroke white stroke-width 5.5 stroke-linecap round stroke-linejoin round polyline $hook 32,33 32,38
    stroke none fill white circle 32,48 32,44.5"

# Screen: a monitor on its stand.
icon F_Screen "
    fill '#5b6875' stroke '#1f262d' stroke-width 3 roundrectangle 4,8 60,46 4,4
    fill '#3fa3e8' stroke none rectangle 10,14 54,40
    fill '#5b6875' stroke '#1f262d' stroke-width 2 polygon 26,46 38,46 42,56 22,56"

# Machine: a gear with a hub.
gear=$(awk 'BEGIN { n = 40; for (k = 0; k < n; k++) { a = (k + 0.5) * 2 * 3.14159265 / n;
    r = (k % 4 == 1 || k % 4 == 2) ? 29 : 22; printf "%s%.2f,%.2f", (k ? " " : ""), 32 + r * cos(a), 32 + r * sin(a) } }')
icon F_Machine "
    fill '#9aa5b1' stroke '#2b3238' stroke-width 2.5 stroke-linejoin round polygon $gear
    fill '#2b3238' stroke none circle 32,32 32,23 fill '#9aa5b1' circle 32,32 32,27"

# Standstill: a pause sign.
icon F_Standstill "
    fill '#e8862f' stroke '#5a2d06' stroke-width 3 circle 32,32 32,4
    stroke none fill white roundrectangle 21,18 29,46 2,2 roundrectangle 35,18 43,46 2,2"

# Line: three boxes on a conveyor.
icon F_Line "
    fill '#4b5a68' stroke none rectangle 2,44 62,50
    fill '#1f262d' circle 10,47 10,45.5 circle 32,47 32,45.5 circle 54,47 54,45.5
    fill '#d9a441' stroke '#4d3508' stroke-width 2 rectangle 4,26 18,42 rectangle 25,26 39,42 rectangle 46,26 60,42
    fill none stroke '#4d3508' stroke-width 2 line 11,26 11,42 line 32,26 32,42 line 53,26 53,42"

# The alarm list's symbols, 24 x 24, 24-bit, on the list's white.
symbol() {
    convert -size 96x96 xc:white -draw "scale 1.5,1.5 $2" -filter Box -resize 24x24 -type TrueColor \
        -strip "BMP3:Symbols/$1.bmp"
}
symbol AlarmH "
    fill '#d42020' stroke '#6b0a0a' stroke-width 3 circle 32,32 32,5
    stroke none fill white roundrectangle 28,14 36,38 3,3 circle 32,47 32,42.5"
symbol WarningW "
    fill '#f2c200' stroke '#3a2e00' stroke-width 3 stroke-linejoin round polygon 32,6 60,56 4,56
    stroke none fill '#3a2e00' roundrectangle 29,20 35,42 3,3 circle 32,49 32,45.5"
symbol InfoI "
    fill '#2f7fd8' stroke '#0c2f57' stroke-width 3 circle 32,32 32,5
    stroke none fill white circle 32,18 32,13.5 roundrectangle 28,25 36,50 3,3"
