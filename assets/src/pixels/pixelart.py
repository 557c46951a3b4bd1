"""Renders the pixel maps in this folder (*.txt) to the pointer (.cur) and
button (.bmp) files the editor window loads.

A map names its size, its output format and, for a pointer, its hot spot,
then one letter per colour (RRGGBB, or "transparent"), then the rows.
    python3 pixelart.py SOURCE_DIR OUTPUT_DIR
"""

import os
import struct
import sys


def parse(path):
    spec = {"colours": {}, "rows": []}
    in_map = False
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if in_map:
                if line:
                    spec["rows"].append(line)
                continue
            if not line or line.startswith("#"):
                continue
            word, *args = line.split()
            if word == "size":
                spec["size"] = (int(args[0]), int(args[1]))
            elif word == "format":
                spec["format"] = args[0]
                spec["depth"] = int(args[1]) if len(args) > 1 else 24
            elif word == "hotspot":
                spec["hotspot"] = (int(args[0]), int(args[1]))
            elif word == "colour":
                spec["colours"][args[0]] = None if args[1] == "transparent" else bytes.fromhex(args[1])
            elif word == "map":
                in_map = True
            else:
                raise ValueError("%s: unknown line %r" % (path, line))
    w, h = spec["size"]
    rows = spec["rows"]
    if len(rows) != h or any(len(r) != w for r in rows):
        raise ValueError("%s: the map is not %d x %d" % (path, w, h))
    unknown = set("".join(rows)) - set(spec["colours"])
    if unknown:
        raise ValueError("%s: letters without a colour: %s" % (path, "".join(sorted(unknown))))
    return spec


def bitmap_info(w, h, depth, image_size, colours_used):
    return struct.pack("<IiiHHIIiiII", 40, w, h, 1, depth, 0, image_size, 2835, 2835, colours_used, 0)


def padded(row):
    return row + b"\0" * (-len(row) % 4)


def bmp(spec):
    """A 24-bit Windows bitmap, rows bottom-up."""
    w, h = spec["size"]
    pixels = b"".join(
        padded(b"".join(spec["colours"][c][::-1] for c in row)) for row in reversed(spec["rows"])
    )
    header = bitmap_info(w, h, 24, len(pixels), 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(pixels), 0, 0, 14 + len(header))
    return file_header + header + pixels


def cur(spec):
    """A Windows cursor with one palette image; the AND mask makes the
    transparent letters see-through."""
    w, h = spec["size"]
    depth = spec["depth"]
    letters = [c for c, rgb in spec["colours"].items() if rgb is not None]
    palette_size = 1 << depth
    if len(letters) > palette_size:
        raise ValueError("more colours than %d bits hold" % depth)
    # Index 0 is black so that transparent pixels (AND 1, XOR 0) leave the screen untouched.
    letters.sort(key=lambda c: spec["colours"][c] != b"\0\0\0")
    index = {c: i for i, c in enumerate(letters)}
    palette = b"".join(spec["colours"][c][::-1] + b"\0" for c in letters)
    palette += b"\0" * (4 * palette_size - len(palette))

    xor_rows, and_rows = [], []
    for row in reversed(spec["rows"]):
        idx = [index.get(c, 0) for c in row]
        if depth == 4:
            packed = bytes((idx[i] << 4) | idx[i + 1] for i in range(0, w, 2))
        elif depth == 8:
            packed = bytes(idx)
        else:
            raise ValueError("pointer depth must be 4 or 8")
        xor_rows.append(padded(packed))
        bits = 0
        mask = bytearray()
        for i, c in enumerate(row):
            bits = (bits << 1) | (spec["colours"][c] is None)
            if i % 8 == 7:
                mask.append(bits)
                bits = 0
        and_rows.append(padded(bytes(mask)))
    pixels = b"".join(xor_rows) + b"".join(and_rows)
    image = bitmap_info(w, 2 * h, depth, len(pixels), palette_size) + palette + pixels
    hx, hy = spec["hotspot"]
    colour_count = palette_size if palette_size < 256 else 0
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", w, h, colour_count, 0, hx, hy, len(image), 6 + 16)
    return directory + entry + image


def main(source_dir, output_dir):
    for name in sorted(os.listdir(source_dir)):
        if not name.endswith(".txt"):
            continue
        spec = parse(os.path.join(source_dir, name))
        data = cur(spec) if spec["format"] == "cur" else bmp(spec)
        out = os.path.join(output_dir, name[:-4] + "." + spec["format"])
        with open(out, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
