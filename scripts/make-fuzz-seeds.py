#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/seeds/TARGET/.

Small, well-formed inputs of every kind each parser reads, so that the fuzzers start from the
shapes real files have: bitmaps of each header size, bit depth and orientation, the other picture
kinds, drafts, connection strings, registry files, statements, report texts and document details.
The output is the same on every run; the seeds are kept in the repository.

    scripts/make-fuzz-seeds.py [FOLDER]      (default: fuzz/seeds beside this script's folder)
"""

import hashlib
import os
import shutil
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def pixels(width, height, bits, seed):
    """Rows of a bitmap, padded to four bytes, filled with a repeatable pattern."""
    stride = (width * bits + 31) // 32 * 4
    state = seed
    rows = bytearray()
    for _ in range(height):
        row = bytearray()
        for _ in range(stride):
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            row.append(state >> 16 & 0xFF)
        rows += row
    return bytes(rows)


def bitmap(width, height, bits=24, info_bytes=40, compression=0, alpha_mask=0, gap=0,
           masks=(0x00FF0000, 0x0000FF00, 0x000000FF), palette=b"", body=None):
    """A Windows bitmap file; a negative height is a top-down one."""
    info = struct.pack("<IiiHHIIiiII", info_bytes, width, height, 1, bits, compression, 0,
                       2835, 2835, len(palette) // 4, 0)
    extra = b""
    if info_bytes >= 108:
        info += struct.pack("<IIII", *masks, alpha_mask)
        info += b"\0" * (info_bytes - len(info))
    elif compression == 3:
        extra = struct.pack("<III", *masks)
    if body is None:
        body = pixels(abs(width), abs(height), bits, width * 31 + height)
    at = 14 + len(info) + len(extra) + len(palette) + gap
    header = b"BM" + struct.pack("<IHHI", at + len(body), 0, 0, at)
    return header + info + extra + palette + b"\0" * gap + body


def os2_bitmap(width, height):
    info = struct.pack("<IHHHH", 12, width, height, 1, 24)
    body = pixels(width, height, 24, 7)
    at = 14 + len(info)
    return b"BM" + struct.pack("<IHHI", at + len(body), 0, 0, at) + info + body


def png(width, height):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + bytes((x * 40 + y * 9) & 0xFF for x in range(width * 3))
                   for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2,
                                                              0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def gif():
    """A 2 x 2 picture of two colours."""
    return (b"GIF89a" + struct.pack("<HHBBB", 2, 2, 0x80, 0, 0) + b"\xff\x00\x00\x00\x00\xff" +
            b"\x2c" + struct.pack("<HHHHB", 0, 0, 2, 2, 0) + b"\x02\x02\x44\x0a\x00\x3b")


def icon(kind, hot_x=0, hot_y=0):
    """An icon (kind 1) or pointer (kind 2) file of one 4 x 4, 32-bit image."""
    size = 4
    dib = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    dib += pixels(size, size, 32, 3) + b"\0" * (4 * size)  # colours, then the AND mask
    planes, bits = (1, 32) if kind == 1 else (hot_x, hot_y)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, planes, bits, len(dib), 6 + 16)
    return struct.pack("<HHH", 0, kind, 1) + entry + dib


def qt_string(text):
    data = text.encode("utf-16-be")
    return struct.pack(">I", len(data)) + data


def qt_bytes(data):
    return struct.pack(">I", len(data)) + data


def draft_payload(admission, file_name, written_ms, changed, cleared, raster):
    return (struct.pack(">I", 1) + qt_string(admission) + qt_string(file_name) +
            struct.pack(">qhh", written_ms, changed, cleared) + qt_bytes(raster))


def sealed_draft(payload):
    return b"TALVEN-DRAFT\n" + hashlib.sha256(payload).digest() + payload


def write(folder, target, name, data):
    path = os.path.join(folder, target)
    os.makedirs(path, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(path, name), "wb") as out:
        out.write(data)


def bitmaps():
    seeds = {}
    for width in (1, 2, 3, 4, 5):
        seeds["24-bit-%d-wide.bmp" % width] = bitmap(width, 3)
    seeds["24-bit-top-down.bmp"] = bitmap(3, -2)
    seeds["24-bit-gap.bmp"] = bitmap(2, 2, gap=6)
    seeds["24-bit-v4.bmp"] = bitmap(2, 2, info_bytes=108)
    seeds["24-bit-v5.bmp"] = bitmap(2, 2, info_bytes=124)
    seeds["32-bit.bmp"] = bitmap(2, 2, bits=32)
    seeds["32-bit-top-down.bmp"] = bitmap(2, -2, bits=32)
    seeds["32-bit-masks.bmp"] = bitmap(2, 2, bits=32, compression=3)
    seeds["32-bit-v4-alpha.bmp"] = bitmap(2, 2, bits=32, compression=3, info_bytes=108,
                                          alpha_mask=0xFF000000)
    seeds["32-bit-v5-alpha-top-down.bmp"] = bitmap(2, -2, bits=32, compression=3,
                                                   info_bytes=124, alpha_mask=0xFF000000)
    seeds["32-bit-v5-no-alpha.bmp"] = bitmap(2, 2, bits=32, compression=3, info_bytes=124)
    seeds["32-bit-v5-odd-alpha.bmp"] = bitmap(2, 2, bits=32, compression=3, info_bytes=124,
                                              alpha_mask=0x0F000000)
    seeds["32-bit-rgb-masks.bmp"] = bitmap(2, 2, bits=32, compression=3,
                                           masks=(0xFF, 0xFF00, 0xFF0000))
    seeds["16-bit.bmp"] = bitmap(3, 2, bits=16)
    palette = b"".join(struct.pack("<BBBB", i * 60, 255 - i * 60, i, 0) for i in range(4))
    seeds["8-bit-palette.bmp"] = bitmap(3, 2, bits=8, palette=palette)
    seeds["8-bit-rle.bmp"] = bitmap(4, 2, bits=8, compression=1, palette=palette,
                                    body=b"\x04\x01\x00\x00\x02\x02\x02\x03\x00\x01")
    seeds["1-bit.bmp"] = bitmap(9, 2, bits=1, palette=palette[:8])
    seeds["os2.bmp"] = os2_bitmap(2, 2)
    return seeds


def pictures():
    seeds = dict(bitmaps())
    seeds["picture.png"] = png(3, 2)
    seeds["picture.gif"] = gif()
    seeds["icon.ico"] = icon(1)
    seeds["pointer.cur"] = icon(2, 1, 2)
    for name in ("jpeg_grey.jpg", "jpeg_progressive.jpg"):
        with open(os.path.join(ROOT, "tests", "data", "images", name), "rb") as jpeg:
            seeds[name] = jpeg.read()
    return seeds


def drafts():
    raster = png(4, 3)
    seeds = {
        "payload": draft_payload("A-1001", "ER_frontback", 1798100000000, -1, 0, raster),
        "payload-cleared": draft_payload("A-1001", "ER_side", 1798100000000, 0, -1, raster),
        "payload-odd-names": draft_payload("../\u00e9\u0000x", "", -1, 1, 1, raster),
        "payload-empty-raster": draft_payload("A", "B", 0, 0, 0, b""),
    }
    seeds["file"] = sealed_draft(seeds["payload"])
    return seeds


def connection_strings():
    return {
        "embedded": "Provider=SQLite;Data Source=/home/dr/talven-demo",
        "embedded-create": "provider = sqlite ; data source = {/tmp/a;b} ; Mode=ReadWriteCreate",
        "freetds": "DRIVER={FreeTDS};SERVER=db.hospital;PORT=1433;DATABASE=patient_data;"
                   "UID=editor;PWD={p;w}d};TDS_Version=7.4;Command Timeout=30",
        "postgres": "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=5432;Database=hospital;"
                    "Uid=talven;Pwd=\"x y\";ByteaAsLongVarBinary=1",
        "timeout": "Command Timeout=3600;Command Timeout=abc",
        "dsn": "DSN=hospital",
    }


def registry_files():
    clsid = "CLSID\\{6B2F3C1E-9A4D-4E5B-8C7A-1D2E3F405162}"
    file = ("; The class registry of the component object model stand-in\n"
            "[%s]\n@=prjTalvenDLL.clsAnatomicalDiagram\n\n"
            "[%s\\InprocServer32]\n@=/usr/lib/libprjTalvenDLL.so.1\nThreadingModel=Apartment\n\n"
            "[prjTalvenDLL.clsAnatomicalDiagram\\CLSID]\n@={6B2F3C1E-9A4D-4E5B-8C7A-1D2E3F405162}\n"
            % (clsid, clsid))
    other = "[Other\\Program]\r\nName = value with spaces \r\n# comment\r\n\r\n"
    return {
        "set-existing": file + "\0%s\\InprocServer32\0@\0/opt/lib/libprjTalvenDLL.so.1" % clsid,
        "set-new-key": file + "\0TypeLib\\{1}\0@\0prjTalvenDLL",
        "remove-only-value": file + "\0prjTalvenDLL.clsAnatomicalDiagram\\CLSID\0@\0",
        "crlf-other-program": other + "\0other\\program\0name\0new",
        "no-final-break": "[A]\nx=1\n[B]\ny=2\0a\0X\0 3 ",
        "empty": "",
    }


def statements():
    return {
        "select": "SELECT PatImage, FileName FROM patient_data.tbpatientimage WHERE IDNum = ? "
                  "AND FileName = ?",
        "join": "SELECT p.idnum FROM station.tbNurseVitalSigns v LEFT OUTER JOIN "
                "patient_data.tbpatient p ON p.idnum = v.idnum LEFT OUTER JOIN "
                "Build_File.tbCoAddress a ON a.ZipCode = 'patient_data.x' WHERE [station.y] = 1",
        "already": "DELETE FROM patient_data..tbpatientimage WHERE x = \"station.t\"",
        "quoted-names": "UPDATE PATIENT_DATA.[tb image] SET a = 1 FROM Station.\"t\"",
        "near-names": "SELECT mypatient_data.t, x.patient_data.t, patient_data. t, patient_data",
    }


def report_texts():
    return {
        "name": "NAME:  \0DELA CRUZ, JUAN SANTOS",
        "address": "ADDRESS:  \0" + "12 Long Street Name Barangay Poblacion, Casmere, Del Varo " * 6,
        "no-spaces": "ALLEGED CASE:  \0" + "X" * 300,
        "scripts": "NAME:  \0\u0645\u062d\u0645\u062f \u05d3\u05d5\u05d3 \u4f60\u597d "
                   "e\u0301\u0301 \U0001F600\t\n  end",
        "blank": "BP:  \0   ",
        "empty": "",
    }


def document_details():
    return {
        "report": "Medical Examination Report\0DR-0001 Maria Clara\0DELA CRUZ, JUAN, admission "
                  "A-1001\0prjTalvenDLL\0Qt 6.4.2\0A-1001\0DELA CRUZ",
        "markup": "<a> & \"b\" 'c' ]]>\0\u00e9\r\n\t\0\x01\x1f\0\ud7ff\ufffd\0x\0kw",
        "empty": "",
    }


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "fuzz", "seeds")
    sets = {
        "bitmap": bitmaps(),
        "picture": pictures(),
        "draft": drafts(),
        "connection_string": connection_strings(),
        "registry_text": registry_files(),
        "sql_server_names": statements(),
        "report_text": report_texts(),
        "pdf_metadata": document_details(),
    }
    for target, seeds in sets.items():
        shutil.rmtree(os.path.join(folder, target), ignore_errors=True)
        for name, data in seeds.items():
            write(folder, target, name, data)


if __name__ == "__main__":
    main()
