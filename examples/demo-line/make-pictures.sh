#!/bin/bash
# Draws the demo line's pictures with ImageMagick (tools/install-deps.sh --pictures): the page
# background, the footer keys' icons at the three screen resolutions and the alarm symbols. Run by
# hand after a change; the build does not.
# Every shape is drawn on a 64 x 64 grid at four times the size and then scaled down, so no font is
# needed and the output does not depend on the machine.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p Orm_Cabinet Standard Symbols

# The page background, 1280 x 1024, in the manner of a high-performance HMI: a flat neutral grey
# with a slightly darker title band, two panels outlined in a darker grey and the band the footer
# keys stand on; no colour at all, so that colour on the page always means an abnormal state.
# 8-bit palette, RLE8: every row is a few runs of one colour.
convert -size 1280x1024 xc:'#b4b4b4' \
    -fill '#a4a4a4' -draw 'rectangle 0,0 1279,71' \
    -fill '#8c8c8c' -draw 'rectangle 0,72 1279,73' \
    -fill '#bcbcbc' -stroke '#969696' -draw 'rectangle 24,100 627,880' -draw 'rectangle 652,100 1255,880' \
    -stroke none -fill '#9c9c9c' -draw 'rectangle 0,908 1279,1023' \
    -fill '#8c8c8c' -draw 'rectangle 0,907 1279,907' \
    +dither -colors 16 -type palette -compress RLE BMP3:Orm_Cabinet/Orm_Cabinet.bmp

# One icon: $1 the name, then the drawing on the 64 grid. Key sizes: 40, 51 and 64 pixels for
# 800, 1024 and 1280 columns. A GIF has one bit of transparency, so the edge is cut at half cover.
# The icons are the keys' normal state, so they are greys only: a key's colour and its sign are
# what tell a fault or a warning.
icon() {
    local name=$1 mvg=$2
    local res size
    for res in 800 1024 1280; do
        case $res in 800) size=40 ;; 1024) size=51 ;; 1280) size=64 ;; esac
        convert -size 256x256 xc:none -draw "scale 4,4 $mvg" -filter Box -resize "${size}x${size}" \
            -channel A -threshold 50% +channel -strip "Standard/${name}_${res}.gif"
    done
}

# The greys of every icon: the outline, a dark and a light fill.
line='#2e2e2e' dark='#5a5a5a' light='#e6e6e6'

# Alarm test: a bell, its clapper and a tick beside it: the test of the alarm display.
icon F_FollowUpMalFunction "
    fill '$dark' stroke '$line' stroke-width 3 stroke-linejoin round
    path 'M 32,6 C 20,6 16,16 16,28 L 16,40 L 8,50 L 56,50 L 48,40 L 48,28 C 48,16 44,6 32,6 Z'
    fill '$dark' circle 32,55 32,50.5
    fill none stroke '$light' stroke-width 4.5 stroke-linecap round stroke-linejoin round polyline 23,30 30,37 42,22"

# Exit: a door and an arrow out of it.
icon F_Exit "
    fill '$light' stroke '$line' stroke-width 3 rectangle 8,6 34,58
    fill '$line' stroke none circle 28,33 28,30.5
    fill '$dark' stroke '$line' stroke-width 2 polygon 30,26 44,26 44,16 60,32 44,48 44,38 30,38"

# Help: a question mark in a disc; its hook is an open polyline along an ellipse.
hook=$(awk 'BEGIN { for (k = 0; k <= 24; k++) { a = 3.14159265 * (1 + k * 1.4 / 24);
    printf "%s%.2f,%.2f", (k ? " " : ""), 32 + 10.5 * cos(a), 23 + 10 * sin(a) } }')
icon F_Help "
    fill '$dark' stroke '$line' stroke-width 3 circle 32,32 32,4
    fill none stroke '$light' stroke-width 5.5 stroke-linecap round stroke-linejoin round polyline $hook 32,33 32,38
    stroke none fill '$light' circle 32,48 32,44.5"

# Screen: a monitor on its stand.
icon F_Screen "
    fill '$dark' stroke '$line' stroke-width 3 roundrectangle 4,8 60,46 4,4
    fill '$light' stroke none rectangle 10,14 54,40
    fill '$dark' stroke '$line' stroke-width 2 polygon 26,46 38,46 42,56 22,56"

# Machine: a gear with a hub.
gear=$(awk 'BEGIN { n = 40; for (k = 0; k < n; k++) { a = (k + 0.5) * 2 * 3.14159265 / n;
    r = (k % 4 == 1 || k % 4 == 2) ? 29 : 22; printf "%s%.2f,%.2f", (k ? " " : ""), 32 + r * cos(a), 32 + r * sin(a) } }')
icon F_Machine "
    fill '$dark' stroke '$line' stroke-width 2.5 stroke-linejoin round polygon $gear
    fill '$line' stroke none circle 32,32 32,23 fill '$light' circle 32,32 32,27"

# Standstill: a pause sign.
icon F_Standstill "
    fill '$dark' stroke '$line' stroke-width 3 circle 32,32 32,4
    stroke none fill '$light' roundrectangle 21,18 29,46 2,2 roundrectangle 35,18 43,46 2,2"

# Line: three boxes on a conveyor.
icon F_Line "
    fill '$dark' stroke none rectangle 2,44 62,50
    fill '$line' circle 10,47 10,45.5 circle 32,47 32,45.5 circle 54,47 54,45.5
    fill '$light' stroke '$line' stroke-width 2 rectangle 4,26 18,42 rectangle 25,26 39,42 rectangle 46,26 60,42
    fill none stroke '$line' stroke-width 2 line 11,26 11,42 line 32,26 32,42 line 53,26 53,42"

# The alarm list's symbols, 24 x 24, 24-bit, on the list's white: the one place besides a key's
# colour where the page shows an abnormal state, so these keep theirs.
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
