#!/bin/bash
# Makes the seed corpus of picture_loader_fuzz: one tiny file of every kind the loader accepts, and a
# PNG that it refuses. Needs ImageMagick; run by hand, the build does not.
set -euo pipefail
out="$(dirname "$0")/corpus/picture_loader_fuzz"
mkdir -p "$out"
cd "$out"

src=(-size 12x6 -define gradient:direction=east gradient:red-blue)
convert "${src[@]}" -colors 2 -type palette BMP3:bmp-1bit.bmp
convert "${src[@]}" -colors 16 -type palette BMP3:bmp-4bit.bmp
# More than 16 colours, or ImageMagick stores 4 bits.
wide=(-size 24x3 -define gradient:direction=east gradient:red-blue)
convert "${wide[@]}" -type palette -compress None BMP3:bmp-8bit.bmp
convert "${wide[@]}" -type palette -compress RLE BMP3:bmp-rle8.bmp
convert "${src[@]}" -define bmp:subtype=RGB565 BMP:bmp-565.bmp
convert "${src[@]}" -define bmp:subtype=RGB555 BMP:bmp-555.bmp
convert "${src[@]}" -type TrueColor BMP3:bmp-24bit.bmp
convert "${src[@]}" -alpha set -channel A -evaluate set 60% +channel -type TrueColorAlpha BMP:bmp-32bit.bmp
# 4 x 2, two colours, run-length encoded in 4 bits; ImageMagick does not write this one.
printf '\x42\x4d\x46\0\0\0\0\0\0\0\x3e\0\0\0\x28\0\0\0\x04\0\0\0\x02\0\0\0\x01\0\x04\0\x02\0\0\0\x08\0\0\0\xc4\x0e\0\0\xc4\x0e\0\0\x02\0\0\0\0\0\0\0\0\0\xff\0\xff\0\0\0\x04\x01\0\0\x04\x10\0\x01' >bmp-rle4.bmp
convert "${src[@]}" -alpha set -fill none -draw "color 0,0 point" gif-transparent.gif
convert -size 6x6 xc:lime xc:red -set delay 20 -loop 0 gif-animated.gif
convert "${src[@]}" -quality 80 -strip jpeg-baseline.jpg
convert "${src[@]}" -quality 80 -interlace JPEG -strip jpeg-progressive.jpg
convert "${src[@]}" -colorspace Gray -quality 80 -strip jpeg-grey.jpg
convert -size 16x16 gradient:yellow-red -alpha set -define icon:auto-resize=16 ico-32bit.ico
convert -size 16x16 gradient:yellow-red -colors 16 -type palette -define icon:auto-resize=16 ico-4bit.ico
convert "${src[@]}" -strip png-refused.png
