#!/usr/bin/env bash
# Makes the stored-image fixtures with ImageMagick and a few bytes of hand work: a 40 x 30
# picture, black on its left half and white on its right, in the file kinds other programs
# write, and damaged files. Run from this folder; the results are committed.
set -euo pipefail
convert -size 20x30 xc:black -size 20x30 xc:white +append \( -size 40x5 gradient:red-blue \) -geometry +0+0 -composite base.png
convert base.png -monochrome BMP3:bmp1.bmp
convert base.png -colors 16 -type Palette BMP3:bmp4.bmp
convert base.png -colors 100 -type Palette -compress RLE BMP3:bmp8_rle.bmp
convert base.png -define bmp:subtype=RGB565 BMP:bmp16_565.bmp
convert base.png -type TrueColor BMP3:bmp24.bmp
convert base.png -type TrueColorAlpha -alpha on BMP:bmp32_v5.bmp
convert base.png -type TrueColor BMP2:bmp24_os2.bmp
convert base.png -interlace Plane -quality 90 jpeg_progressive.jpg
convert base.png -colorspace Gray -quality 90 jpeg_grey.jpg
convert base.png gif.gif
cp base.png png.png
python3 - <<'PY'
import struct
data = bytearray(open("bmp24.bmp", "rb").read())
offset, = struct.unpack_from("<I", data, 10)
width, height = struct.unpack_from("<ii", data, 18)
row = ((width * 3 + 3) // 4) * 4
rows = [data[offset + i * row: offset + (i + 1) * row] for i in range(height)]
top_down = data[:offset] + b"".join(reversed(rows))
struct.pack_into("<i", top_down, 22, -height)
open("bmp24_top_down.bmp", "wb").write(top_down)
# Damaged: cut short, a header that claims 100000 x 100000 pixels, and no picture at all.
open("damaged_truncated.bmp", "wb").write(data[: len(data) // 3])
huge = bytearray(data)
struct.pack_into("<ii", huge, 18, 100000, 100000)
open("damaged_huge.bmp", "wb").write(huge)
open("damaged_garbage.bmp", "wb").write(b"BM" + bytes(range(256)) * 4)
png = open("png.png", "rb").read()
open("damaged_truncated.png", "wb").write(png[: len(png) // 2])
jpeg = open("jpeg_progressive.jpg", "rb").read()
open("damaged_truncated.jpg", "wb").write(jpeg[: len(jpeg) * 2 // 3])
PY
rm base.png
