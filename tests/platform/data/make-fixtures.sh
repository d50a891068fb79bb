#!/bin/sh
# Makes the GIF and JPEG pictures of the picture loader's tests with ImageMagick. Run by hand when a
# fixture changes; neither the build nor the tests need ImageMagick.
set -eu
cd "$(dirname "$0")"

# 16 x 8: left half red, right half blue, the top-left pixel transparent.
convert -size 8x8 xc:red xc:blue +append -alpha set -fill none -draw "color 0,0 point" \
    -strip halves_16x8.gif

# Two frames of 8 x 8: green first, then red.
convert -size 8x8 xc:lime xc:red -set delay 50 -loop 0 -strip animated_8x8.gif

# 16 x 16: left half red, right half blue; no chroma subsampling, so the halves stay apart.
convert -size 8x16 xc:red -size 8x16 xc:blue +append -sampling-factor 1x1 -quality 95 -strip halves_16x16.jpg
convert halves_16x16.jpg -interlace JPEG -sampling-factor 1x1 -quality 95 -strip halves_16x16_progressive.jpg
