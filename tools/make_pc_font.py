#!/usr/bin/env python3
"""Writes src/pc/pixels/pc_font.cpp, the 8x16 code page 437 font,
from the VGA console fonts of Debian's console-setup-linux package.

Each screen byte takes the glyph its Unicode character has in FullGreek-VGA16,
else in Uni2-VGA16: the two fonts are one family (u_vga16), and together
they hold all 255 pictures. A glyph is taken only when the font does not
give the same glyph to another character of code page 437 (Uni2 draws the
triangles as arrows and the double lines as single ones). The pointers
U+25BA and U+25C4 take the font's right and left triangles.

Usage: tools/make_pc_font.py [output.cpp]
"""
import gzip
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FONT_DIR = Path('/usr/share/consolefonts')
SOURCES = ['FullGreek-VGA16.psf.gz', 'Uni2-VGA16.psf.gz']
SAME_SHAPE = {0x25BA: 0x25B6, 0x25C4: 0x25C0}
LICENCE = Path('/usr/share/doc/console-setup-linux/copyright.fonts.gz')
HEIGHT = 16


def read_psf1(path):
    """Returns (glyphs, {code point: glyph index}) of a PSF1 font."""
    data = gzip.open(path).read()
    if data[0:2] != b'\x36\x04':
        sys.exit(f'{path}: not a PSF1 font')
    mode, height = data[2], data[3]
    if height != HEIGHT:
        sys.exit(f'{path}: glyphs are {height} rows high, not {HEIGHT}')
    count = 512 if mode & 1 else 256
    glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
    if not mode & 2:
        sys.exit(f'{path}: no Unicode table')
    table = {}
    pos = 4 + count * height
    for index in range(count):
        in_sequence = False
        while True:
            value = data[pos] | data[pos + 1] << 8
            pos += 2
            if value == 0xFFFF:
                break
            if value == 0xFFFE:  # combining sequences follow; not needed here
                in_sequence = True
            elif not in_sequence:
                table.setdefault(value, index)
    return glyphs, table


def cp437_code_points():
    """The Unicode character of each byte, from the program's own table."""
    source = (ROOT / 'src/pc/text/cp437.cpp').read_text()
    body = source[source.index('kCp437[256]'):]
    body = body[body.index('{'):body.index('};')]
    points = [int(x, 16) for x in re.findall(r'0x([0-9A-Fa-f]{4,})', body)]
    if len(points) != 256:
        sys.exit('cp437.cpp: expected 256 code points')
    return points


def licence_notice():
    text = gzip.open(LICENCE).read().decode('utf-8')
    start = text.index('== u_vga16.bdf')
    end = text.index('\n== ', start + 1)
    return text[start:end].strip()


def choose_glyphs(points):
    fonts = [read_psf1(FONT_DIR / name) for name in SOURCES]
    wanted = set(points)
    result = []
    for byte, point in enumerate(points):
        point = SAME_SHAPE.get(point, point)
        for glyphs, table in fonts:
            if point not in table:
                continue
            index = table[point]
            shared = [p for p in wanted if p != points[byte] and
                      SAME_SHAPE.get(p, p) != point and table.get(p) == index]
            if not shared:
                result.append(glyphs[index])
                break
        else:
            sys.exit(f'byte 0x{byte:02X} (U+{point:04X}): no glyph of its own')
    return result


def main():
    output = Path(sys.argv[1]) if len(sys.argv) > 1 else \
        ROOT / 'src/pc/pixels/pc_font.cpp'
    glyphs = choose_glyphs(cp437_code_points())
    lines = [
        '// The 8x16 code page 437 font, made by tools/make_pc_font.py from',
        '// FullGreek-VGA16 and Uni2-VGA16 of Debian\'s console-setup-linux',
        '// (u_vga16). Do not edit; run the script again. The fonts\' notice:',
        '//',
    ]
    lines += [('// ' + line).rstrip() for line in licence_notice().split('\n')]
    lines += ['', '#include "pc/pixels/pc_font.h"', '',
              'const uint8_t PcFont[256][kGlyphHeight] = {']
    for byte, glyph in enumerate(glyphs):
        rows = ', '.join(f'0x{row:02X}' for row in glyph)
        lines.append(f'    {{{rows}}},  // 0x{byte:02X}')
    lines += ['};', '']
    output.write_text('\n'.join(lines))


if __name__ == '__main__':
    main()
