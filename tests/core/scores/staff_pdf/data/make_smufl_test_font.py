#!/usr/bin/python3
"""Writes smufl-test.ttf: a few dozen music glyphs at their SMuFL code points, drawn as plain polygons.

The staff PDF tests draw their scores with it, so that they need no notation program and no music font of the
system. As in SMuFL, the em is one staff height (1000 units = 4 spaces) and a glyph's origin sits on its staff
position. Run once with python3-fonttools; the .ttf beside it is committed.
"""
import os

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

SPACE = 250


def box(x0, y0, x1, y1):
    return [[(x0, y0), (x1, y0), (x1, y1), (x0, y1)]]


def diamond(width, height):
    return [[(0, 0), (width // 2, -height // 2), (width, 0), (width // 2, height // 2)]]


def head(width):
    # An oval as an octagon, one space high, centred on the baseline.
    w, h = width, SPACE // 2
    return [[(0, -h // 3), (w // 5, -h), (4 * w // 5, -h), (w, -h // 3), (w, h // 3), (4 * w // 5, h),
             (w // 5, h), (0, h // 3)]]


def cross(width):
    w, h, t = width, SPACE // 2, 30
    return [[(0, -h), (t, -h), (w, h - t), (w, h), (w - t, h), (0, -h + t)],
            [(w - t, -h), (w, -h), (w, -h + t), (t, h), (0, h), (0, h - t)]]


def digit(n):
    # Time signature digits are two spaces high, centred on the baseline; n strokes tell them apart by ink.
    outline = box(0, -SPACE, 60, SPACE)
    for i in range(n):
        outline += box(80 + 40 * i, -SPACE + 40, 110 + 40 * i, SPACE - 40)
    return outline


GLYPHS = {
    0xE000: ("brace", box(0, 0, 90, 1000), 100),
    0xE001: ("reversedBrace", box(10, 0, 100, 1000), 100),
    0xE050: ("gClef", box(0, -2 * SPACE, 260, 4 * SPACE), 280),
    0xE05C: ("cClef", box(0, -2 * SPACE, 260, 2 * SPACE), 280),
    0xE062: ("fClef", box(0, -3 * SPACE, 260, SPACE), 280),
    0xE08A: ("timeSigCommon", box(0, -SPACE, 230, SPACE), 240),
    0xE08B: ("timeSigCutCommon", box(0, -SPACE - 60, 230, SPACE + 60), 240),
    0xE0A0: ("noteheadDoubleWhole", box(0, -SPACE // 2, 500, SPACE // 2), 500),
    0xE0A2: ("noteheadWhole", head(420), 420),
    0xE0A3: ("noteheadHalf", head(295), 295),
    0xE0A4: ("noteheadBlack", head(295), 295),
    0xE0A7: ("noteheadXWhole", cross(400), 400),
    0xE0A8: ("noteheadXHalf", cross(300), 300),
    0xE0A9: ("noteheadXBlack", cross(295), 295),
    0xE1E7: ("augmentationDot", box(0, -50, 100, 50), 100),
    0xE260: ("accidentalFlat", box(0, -SPACE // 2, 180, 2 * SPACE), 190),
    0xE261: ("accidentalNatural", box(0, -3 * SPACE // 2, 170, 3 * SPACE // 2), 180),
    0xE262: ("accidentalSharp", box(0, -3 * SPACE // 2, 240, 3 * SPACE // 2), 250),
    0xE4E2: ("restDoubleWhole", box(0, 0, 120, SPACE), 130),
    0xE4E3: ("restWhole", box(0, -SPACE // 2, 280, 0), 290),
    0xE4E4: ("restHalf", box(0, 0, 280, SPACE // 2), 290),
    0xE4E5: ("restQuarter", box(0, -375, 270, 375), 280),
    0xE4E6: ("rest8th", box(0, -250, 250, 200), 260),
    0xE4E7: ("rest16th", box(0, -500, 270, 200), 280),
    0xE4E8: ("rest32nd", box(0, -500, 300, 450), 310),
    0xE520: ("dynamicPiano", box(0, -100, 200, 250), 210),
    0xE521: ("dynamicMezzo", box(0, 0, 260, 250), 270),
    0xE522: ("dynamicForte", box(0, -100, 220, 350), 230),
}
for n in range(10):
    GLYPHS[0xE080 + n] = ("timeSig%d" % n, digit(n), 120 + 40 * n)
# Flags: stem-up flags hang below the stem end, stem-down flags rise above it.
for i, name in enumerate(["flag8thUp", "flag8thDown", "flag16thUp", "flag16thDown", "flag32ndUp", "flag32ndDown",
                          "flag64thUp", "flag64thDown", "flag128thUp", "flag128thDown", "flag256thUp",
                          "flag256thDown", "flag512thUp", "flag512thDown", "flag1024thUp", "flag1024thDown"]):
    count = i // 2 + 1
    height = 300 + 120 * (count - 1)
    outline = box(0, -height, 80, 0) if i % 2 == 0 else box(0, 0, 80, height)
    GLYPHS[0xE240 + i] = (name, outline, 90)


def main():
    order = [".notdef"] + [GLYPHS[code][0] for code in sorted(GLYPHS)]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({code: GLYPHS[code][0] for code in GLYPHS})
    glyphs = {}
    metrics = {}
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0)); pen.lineTo((0, 10)); pen.lineTo((10, 10)); pen.closePath()
    glyphs[".notdef"] = pen.glyph()
    metrics[".notdef"] = (500, 0)
    for code, (name, contours, advance) in GLYPHS.items():
        pen = TTGlyphPen(None)
        for contour in contours:
            pen.moveTo(contour[0])
            for point in contour[1:]:
                pen.lineTo(point)
            pen.closePath()
        glyphs[name] = pen.glyph()
        metrics[name] = (advance, min(x for contour in contours for x, _ in contour))
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=1000, descent=-1000)
    fb.setupNameTable({"familyName": "Sorel Test Music", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=1000, sTypoDescender=-1000, usWinAscent=1000, usWinDescent=1000)
    fb.setupPost()
    fb.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "smufl-test.ttf"))


if __name__ == "__main__":
    main()
