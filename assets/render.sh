#!/bin/sh
# Regenerates every picture in rendered/ from its source in src/.
# Needs python3, rsvg-convert (librsvg2-bin) and ImageMagick's convert; the
# rendered files are committed, so building the library needs none of them.
set -eu
export PYTHONDONTWRITEBYTECODE=1

here=$(cd "$(dirname "$0")" && pwd)
out="$here/rendered"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Body-chart templates: smooth outlines written as SVG, rasterised at their
# own size, then stored as 8-bit grey-scale JPEG.
python3 "$here/src/templates/front_back.py" "$work/Image1.svg"
python3 "$here/src/templates/sides.py" "$work/Image2.svg"
for name in Image1 Image2; do
    rsvg-convert --width 800 --height 600 --background-color white \
        "$work/$name.svg" --output "$work/$name.png"
    convert "$work/$name.png" -colorspace Gray -type Grayscale -strip \
        -sampling-factor 1x1 -quality 92 "$out/$name.jpg"
done

# Pointers and button pictures: pixel maps.
python3 "$here/src/pixels/pixelart.py" "$here/src/pixels" "$out"
