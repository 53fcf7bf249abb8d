#!/usr/bin/env python3
"""Checks the Windows resources of the built executable.

The resource directory is read with independent tools (wrestool from
icoutils, objdump from binutils); the version block, the group directory and
the PNG images are parsed here. The version the block must carry is the one
in config/app.json. With --window-icon the window icon of the
cross-built context (printed as hex by a helper run under Wine) must equal
icon resource 1 decoded.

    resources_test.py --exe vanto-ai.exe --ico icons/icon.ico
                      --manifest resources/app.manifest
                      [--objdump x86_64-w64-mingw32-objdump]
                      [--window-icon COMMAND...]   (last: e.g. wine window_icon_dump.exe)
"""

import argparse
import os
import re
import struct
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from vanto_test import app_version  # noqa: E402

ARGS = None

ICON_SIZES = (32, 16, 24, 48, 64, 256)
VERSION = app_version()
VERSION_STRINGS = [
    ("CompanyName", "vanto"),
    ("FileDescription", "VANTO AI"),
    ("FileVersion", VERSION),
    ("ProductName", "VANTO AI"),
    ("ProductVersion", VERSION),
]


def version_numbers(version):
    """The fixed file information's two version words: MAJOR.MINOR and
    PATCH.0 of a SemVer text (a pre-release or build suffix has no place there)."""
    major, minor, patch = (int(n) for n in re.match(r"(\d+)\.(\d+)\.(\d+)", version).groups())
    return major << 16 | minor, patch << 16


def block_length(key, value_bytes=0, children=()):
    """The length a version resource block records: header and key, then
    its value and each child from a 32-bit boundary (no padding after the last)."""
    length = 6 + 2 * (len(key) + 1)
    for part in ([value_bytes] if value_bytes else []) + list(children):
        length = ((length + 3) & ~3) + part
    return length


def version_resource_length(strings):
    """The whole version resource's length for the texts `strings`."""
    table = block_length("000004b0", children=[block_length(k, 2 * (len(v) + 1)) for k, v in strings])
    variables = block_length("VarFileInfo", children=[block_length("Translation", 4)])
    return block_length("VS_VERSION_INFO", 52, [block_length("StringFileInfo", children=[table]), variables])


VERSION_LENGTH = version_resource_length(VERSION_STRINGS)


def wrestool(*args):
    return subprocess.run(["wrestool", *args, ARGS.exe], check=True, capture_output=True).stdout


def resource(rtype, name):
    return wrestool("--extract", "--raw", "--type=%d" % rtype, "--name=%d" % name, "--language=1033")


def listing():
    """(type, name, language) -> size, from wrestool --list."""
    out = {}
    for line in wrestool("--list").decode().splitlines():
        m = re.match(r"--type=(\d+) --name=(\d+) --language=(\d+) \[.*size=(\d+)\]", line)
        if not m:
            raise AssertionError("unexpected wrestool line: " + line)
        out[tuple(int(v) for v in m.groups()[:3])] = int(m.group(4))
    return out


def read(path):
    with open(path, "rb") as f:
        return f.read()


def ico_images():
    data = read(ARGS.ico)
    count = struct.unpack_from("<H", data, 4)[0]
    images = []
    for i in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        images.append(data[offset:offset + size])
    return images


def png_chunks(png):
    assert png[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    pos, chunks = 8, []
    while pos < len(png):
        length, kind = struct.unpack_from(">I4s", png, pos)
        body = png[pos + 8:pos + 8 + length]
        crc = struct.unpack_from(">I", png, pos + 8 + length)[0]
        assert zlib.crc32(kind + body) == crc, "bad CRC"
        chunks.append((kind.decode(), body))
        pos += 12 + length
    return chunks


def png_rgba(png):
    """Decodes an 8-bit RGBA, non-interlaced PNG to raw RGBA rows."""
    chunks = png_chunks(png)
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    assert (depth, colour, interlace) == (8, 6, 0)
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == "IDAT"))
    stride, out, prev = width * 4, bytearray(), bytearray(width * 4)
    for y in range(height):
        ftype, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b, c = prev[i], prev[i - 4] if i >= 4 else 0
            if ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            else:
                pred = (0, a, b, (a + b) >> 1)[ftype]
            line[i] = (line[i] + pred) & 255
        out += line
        prev = line
    return width, height, bytes(out)


def version_block(data, pos=0):
    """Parses one block of a version resource: (key, type, value bytes, children, length)."""
    length, value_length, vtype = struct.unpack_from("<HHH", data, pos)
    end = pos + length
    key_end = pos + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[pos + 6:key_end].decode("utf-16-le")
    cursor = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if vtype == 1 else value_length  # text values count characters
    value = data[cursor:cursor + value_bytes]
    cursor = (cursor + value_bytes + 3) & ~3
    children = []
    while cursor < end:
        child = version_block(data, cursor)
        children.append(child)
        cursor = (cursor + child[4] + 3) & ~3
    return key, vtype, value, children, length


class ResourceTable(unittest.TestCase):
    def test_directory_lists_exactly_the_table(self):
        icons = ico_images()
        expected = {(3, i + 1, 1033): len(icons[i]) for i in range(6)}
        expected.update({(14, 32512, 1033): 90, (16, 1, 1033): VERSION_LENGTH, (24, 1, 1033): 334})
        self.assertEqual(listing(), expected)

    def test_directory_entries_have_code_page_zero(self):
        if not ARGS.objdump:
            self.skipTest("no objdump given")
        out = subprocess.run([ARGS.objdump, "-p", ARGS.exe], check=True, capture_output=True, text=True).stdout
        pages = re.findall(r"Leaf: Addr: 0x[0-9a-f]+, Size: 0x[0-9a-f]+, Codepage: (\d+)", out)
        self.assertEqual(pages, ["0"] * 9)

    def test_icons_are_the_icon_files_images_as_canonical_pngs(self):
        icons = ico_images()
        for i, size in enumerate(ICON_SIZES):
            with self.subTest(icon=i + 1):
                data = resource(3, i + 1)
                self.assertEqual(data, icons[i])
                chunks = png_chunks(data)
                self.assertEqual([kind for kind, _ in chunks], ["IHDR", "IDAT", "IEND"])
                self.assertEqual(struct.unpack(">IIBBBBB", chunks[0][1]), (size, size, 8, 6, 0, 0, 0))

    def test_group_directory_bytes(self):
        data = resource(14, 32512)
        self.assertEqual(len(data), 90)
        self.assertEqual(struct.unpack_from("<HHH", data, 0), (0, 1, 6))
        for i, size in enumerate(ICON_SIZES):
            with self.subTest(entry=i + 1):
                dim = 0 if size == 256 else size
                icon_bytes = len(resource(3, i + 1))
                self.assertEqual(struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i),
                                 (dim, dim, 0, 0, 1, 32, icon_bytes, i + 1))

    def test_version_block(self):
        data = resource(16, 1)
        self.assertEqual(len(data), VERSION_LENGTH)
        key, vtype, fixed, children, length = version_block(data)
        self.assertEqual((key, vtype, len(fixed), length), ("VS_VERSION_INFO", 0, 52, VERSION_LENGTH))
        self.assertEqual(struct.unpack("<13I", fixed), (
            0xFEEF04BD, 0x00010000,
            *version_numbers(VERSION),   # file version MAJOR.MINOR.PATCH.0
            *version_numbers(VERSION),   # product version
            0x3F, 0,                  # flags mask, flags
            0x00040004, 1, 0,         # VOS_NT_WINDOWS32, VFT_APP, no subtype
            0, 0))                    # no date
        self.assertEqual([c[0] for c in children], ["StringFileInfo", "VarFileInfo"])

        tables = children[0][3]
        self.assertEqual([t[0] for t in tables], ["000004b0"])
        strings = []
        for skey, stype, value, grandchildren, _ in tables[0][3]:
            self.assertEqual(stype, 1)
            self.assertEqual(grandchildren, [])
            self.assertTrue(value.endswith(b"\0\0"), skey)
            strings.append((skey, value[:-2].decode("utf-16-le")))
        self.assertEqual(strings, VERSION_STRINGS)

        variables = children[1][3]
        self.assertEqual([(v[0], v[1], v[2]) for v in variables], [("Translation", 0, struct.pack("<HH", 0, 0x04B0))])

    def test_manifest_text(self):
        data = resource(24, 1)
        self.assertEqual(data, read(ARGS.manifest))
        self.assertEqual(len(data), 334)
        text = data.decode("ascii")
        self.assertTrue(text.startswith(" <assembly ") and text.endswith("</assembly> "))
        self.assertNotIn("\n", text)
        self.assertNotIn("\r", text)
        self.assertNotIn("<?xml", text)
        self.assertIn("  ", text.strip())  # runs of spaces between elements

        ns = "{urn:schemas-microsoft-com:asm.v1}"
        root = ET.fromstring(text.strip())
        self.assertEqual(root.tag, ns + "assembly")
        self.assertEqual(root.attrib, {"manifestVersion": "1.0"})
        self.assertEqual([e.tag for e in root.iter()],
                         [ns + t for t in ("assembly", "dependency", "dependentAssembly", "assemblyIdentity")])
        identity = root.find(ns + "dependency/" + ns + "dependentAssembly/" + ns + "assemblyIdentity")
        self.assertEqual(list(identity.attrib.items()), [
            ("type", "win32"),
            ("name", "Microsoft.Windows.Common-Controls"),
            ("version", "6.0.0.0"),
            ("processorArchitecture", "*"),
            ("publicKeyToken", "6595b64144ccf1df"),
            ("language", "*"),
        ])
        self.assertEqual(len(identity), 0)
        self.assertFalse((identity.text or "").strip())

    def test_window_icon_is_icon_resource_one_decoded(self):
        if not ARGS.window_icon:
            self.skipTest("no window icon helper given")
        width, height, rgba = png_rgba(resource(3, 1))
        out = subprocess.run(ARGS.window_icon, check=True, capture_output=True, text=True).stdout.split()
        self.assertEqual(out[:2], ["32", "32"])
        window_icon = bytes.fromhex("".join(out[2:]))
        self.assertEqual(len(window_icon), 4096)
        self.assertEqual((width, height), (32, 32))
        self.assertEqual(window_icon, rgba)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--ico", required=True)
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--objdump")
    parser.add_argument("--window-icon", nargs=argparse.REMAINDER,
                        help="command printing the window icon (the last option)")
    ARGS = parser.parse_args()
    unittest.main(argv=[sys.argv[0], "-v"])


if __name__ == "__main__":
    main()
