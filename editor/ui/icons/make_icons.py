#!/usr/bin/env python3
"""Draws the editor's icon set: 16 by 16 SVG glyphs built from a few shared shapes and badges, so every
icon has the same line weight, palette and light source. Run it in this folder to rewrite the .svg files."""

INK = "#34495e"
PAPER = "#ffffff"
FOLDER = "#e9b949"
FOLDER_DARK = "#b7862a"
BOX = "#4f86c6"
BOX_DARK = "#2f5f96"
GREEN = "#3c9d4a"
RED = "#cc3b3b"
BLUE = "#2f78c4"
GOLD = "#d9a21b"
GREY = "#8a97a5"


def svg(body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">'
            + body + "</svg>\n")


def page(x=2, y=1, w=10, h=13):
    f = 3
    return (f'<path d="M{x+.5} {y+.5}h{w-f}l{f} {f}v{h-f}h-{w}z" fill="{PAPER}" stroke="{INK}"/>'
            f'<path d="M{x+w-f+.5} {y+.5}v{f}h{f}" fill="none" stroke="{INK}"/>')


def lines(x=4, y=6, n=3, w=6):
    return "".join(f'<path d="M{x} {y+2*i+.5}h{w}" stroke="{GREY}"/>' for i in range(n))


def folder(x=1, y=3, w=14, h=11):
    return (f'<path d="M{x+.5} {y+.5}h4l1.5 1.5h{w-6.5}v{h-2}h-{w-1}z" fill="{FOLDER}" stroke="{FOLDER_DARK}"/>'
            f'<path d="M{x+.5} {y+3.5}h{w-1}" stroke="{FOLDER_DARK}"/>')


def box(x=1, y=3, w=12, h=11):
    return (f'<rect x="{x+.5}" y="{y+2.5}" width="{w-1}" height="{h-3}" rx="1" fill="{BOX}" stroke="{BOX_DARK}"/>'
            f'<path d="M{x+.5} {y+2.5}l2-2h{w-5}l2 2" fill="#7aa7dc" stroke="{BOX_DARK}"/>'
            f'<rect x="{x+w/2-1.5}" y="{y+5}" width="3" height="3" rx=".5" fill="{GOLD}" stroke="#8a6510" stroke-width=".8"/>')


def circle(cx, cy, r, fill):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" stroke="#ffffff" stroke-width="1"/>'


def badge_plus(cx=11.5, cy=11.5):
    return circle(cx, cy, 4, GREEN) + f'<path d="M{cx-2} {cy}h4M{cx} {cy-2}v4" stroke="#fff" stroke-width="1.6"/>'


def badge_minus(cx=11.5, cy=11.5):
    return circle(cx, cy, 4, RED) + f'<path d="M{cx-2} {cy}h4" stroke="#fff" stroke-width="1.6"/>'


def badge_cross(cx=11.5, cy=11.5):
    return circle(cx, cy, 4, RED) + f'<path d="M{cx-1.7} {cy-1.7}l3.4 3.4M{cx+1.7} {cy-1.7}l-3.4 3.4" stroke="#fff" stroke-width="1.5"/>'


def badge_check(cx=11.5, cy=11.5):
    return circle(cx, cy, 4, GREEN) + f'<path d="M{cx-2} {cy}l1.4 1.5 2.6-3" fill="none" stroke="#fff" stroke-width="1.5"/>'


def badge_arrow_down(cx=11.5, cy=11.5):
    return circle(cx, cy, 4, BLUE) + f'<path d="M{cx} {cy-2.3}v4M{cx-2} {cy}l2 2 2-2" fill="none" stroke="#fff" stroke-width="1.4"/>'


def badge_arrow_right(cx=11.5, cy=11.5):
    return circle(cx, cy, 4, BLUE) + f'<path d="M{cx-2.3} {cy}h4M{cx} {cy-2}l2 2-2 2" fill="none" stroke="#fff" stroke-width="1.4"/>'


def badge_question(cx=11.5, cy=11.5):
    return (circle(cx, cy, 4, BLUE) +
            f'<path d="M{cx-1.4} {cy-1.2}a1.4 1.4 0 1 1 1.4 1.4v.8" fill="none" stroke="#fff" stroke-width="1.2"/>'
            f'<circle cx="{cx}" cy="{cy+2.1}" r=".6" fill="#fff"/>')


def key(x=0, y=0, colour=GOLD):
    return (f'<g transform="translate({x} {y})"><circle cx="4.5" cy="8" r="3" fill="{colour}" stroke="#8a6510"/>'
            f'<circle cx="4" cy="8" r=".9" fill="#fff"/>'
            f'<path d="M7.5 8h7M12.5 8v2.5M10.5 8v2" fill="none" stroke="#8a6510" stroke-width="1.4"/></g>')


def star(cx=8, cy=8, r=6.5, fill="#f2c230"):
    import math
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append(f"{cx + rr*math.cos(a):.2f},{cy + rr*math.sin(a):.2f}")
    return f'<polygon points="{" ".join(pts)}" fill="{fill}" stroke="#a4780c" stroke-linejoin="round"/>'


def gear(cx=8, cy=8):
    import math
    teeth = []
    for i in range(8):
        a = i * math.pi / 4
        teeth.append(f'<rect x="{cx-1.2}" y="{cy-7}" width="2.4" height="3" fill="{GREY}" '
                     f'transform="rotate({math.degrees(a):.0f} {cx} {cy})"/>')
    return ("".join(teeth) + f'<circle cx="{cx}" cy="{cy}" r="4.8" fill="{GREY}" stroke="{INK}"/>'
            f'<circle cx="{cx}" cy="{cy}" r="1.8" fill="#fff" stroke="{INK}"/>')


def bubble(text_fill=BLUE):
    return (f'<circle cx="8" cy="8" r="6.8" fill="{text_fill}" stroke="#1f4f86"/>')


def clipboard():
    return (f'<rect x="2.5" y="2.5" width="10" height="12" rx="1" fill="#c79a5b" stroke="#7d5a2a"/>'
            f'<rect x="4" y="4" width="7" height="9" fill="{PAPER}"/>'
            f'<rect x="5" y="1.5" width="5" height="2.5" rx=".8" fill="{GREY}" stroke="{INK}" stroke-width=".8"/>')


def pencil():
    return ('<path d="M3 13l1-3.2 7.5-7.5 2.2 2.2-7.5 7.5z" fill="#f2c230" stroke="#8a6510"/>'
            '<path d="M3 13l1-3.2 2.2 2.2z" fill="#e8d3b0" stroke="#8a6510" stroke-width=".7"/>')


def trash():
    return (f'<path d="M3.5 5.5h9l-1 9h-7z" fill="#9fb0c0" stroke="{INK}"/>'
            f'<path d="M2.5 4.5h11M6 4.5v-2h4v2M6.5 7v5.5M9.5 7v5.5" fill="none" stroke="{INK}"/>')


def monitor():
    return (f'<rect x="1.5" y="2.5" width="13" height="9" rx="1" fill="#5b8fd0" stroke="{INK}"/>'
            f'<path d="M6 14.5h4M8 11.5v3" stroke="{INK}"/>')


ICONS = {
    # package commands
    "package": box(2, 2),
    "new": page() + badge_plus(),
    "open": folder() + f'<path d="M3 13.5l2.5-6h10l-2.5 6z" fill="#f6d77e" stroke="{FOLDER_DARK}"/>',
    "close": box(1, 1) + badge_cross(),
    "test": box(1, 1) + badge_check(),
    "repair": box(1, 1) + '<path d="M9.5 15l5-5m-1.5-1.5a2 2 0 1 0 3 3" fill="none" stroke="#7b8793" stroke-width="1.8"/>',
    "properties": page() + lines() + circle(11.5, 11.5, 4, BLUE) + '<path d="M11.5 10.5v3" stroke="#fff" stroke-width="1.5"/><circle cx="11.5" cy="9.2" r=".7" fill="#fff"/>',
    "destroy": trash(),
    "options": gear(),
    "exit": f'<path d="M2.5 1.5h7v13h-7z" fill="#c9d3dd" stroke="{INK}"/><path d="M7 8h8M12 5l3 3-3 3" fill="none" stroke="{RED}" stroke-width="1.6"/>',
    "clear": page() + badge_minus(),
    "recent": f'<circle cx="8" cy="8" r="6.5" fill="#fff" stroke="{INK}"/><path d="M8 4v4l3 2" fill="none" stroke="{BLUE}" stroke-width="1.5"/>',
    "defpass": key() + badge_check(12, 12),
    # entries
    "add": box(1, 1) + badge_plus(),
    "paste": clipboard() + badge_plus(),
    "extract": box(1, 1) + badge_arrow_down(),
    "extractto": folder() + badge_arrow_down(),
    "extractopen": page() + badge_arrow_right(),
    "copy": f'<rect x="1.5" y="1.5" width="8" height="10" fill="{PAPER}" stroke="{INK}"/><rect x="6.5" y="4.5" width="8" height="10" fill="{PAPER}" stroke="{INK}"/>' + lines(8, 7, 3, 5),
    "report": clipboard() + lines(5, 6, 4, 5),
    "rename": f'<rect x="1.5" y="9.5" width="13" height="5" fill="{PAPER}" stroke="{INK}"/>' + pencil(),
    "delete": page() + badge_cross(),
    "file": page() + lines(),
    "folder": folder(),
    "drive": f'<rect x="1.5" y="5.5" width="13" height="6" rx="1" fill="#c9d3dd" stroke="{INK}"/><circle cx="12" cy="8.5" r="1" fill="{GREEN}"/>',
    "select": page() + lines() + '<path d="M9 9l5 2-2 1 2 2-1 1-2-2-1 2z" fill="#fff" stroke="#222"/>',
    "group": f'<rect x="1.5" y="1.5" width="13" height="4" fill="#d6e3f3" stroke="{BOX_DARK}"/><rect x="1.5" y="8.5" width="13" height="4" fill="#d6e3f3" stroke="{BOX_DARK}"/>'
             + f'<path d="M4 3.5h8M4 10.5h8" stroke="{INK}"/>',
    # favorites
    "favadd": star() + badge_plus(12, 12),
    "favorganize": star(7, 7, 6) + f'<path d="M9.5 11.5h6M9.5 13.5h6M9.5 15.5h6" stroke="{INK}"/>',
    "favfix": star() + badge_check(12, 12),
    # passwords
    "passstore": key() + badge_plus(12, 12),
    "passretrieve": key() + badge_arrow_down(12, 12),
    "passdelete": key() + badge_cross(12, 12),
    "passauto": key() + '<circle cx="12" cy="12" r="3.6" fill="#8a97a5" stroke="#fff"/><circle cx="12" cy="12" r="1.2" fill="#fff"/>',
    "passman": f'<rect x="1.5" y="3.5" width="13" height="10" rx="1" fill="#6d5a9c" stroke="#3f3266"/>' + key(1, 0, "#f2c230"),
    "passgen": key() + '<path d="M11 1l.8 1.8L13.6 3.6 11.8 4.4 11 6.2 10.2 4.4 8.4 3.6 10.2 2.8z" fill="#f2c230" stroke="#a4780c" stroke-width=".6"/>',
    # help
    "help": bubble() + '<path d="M5.8 6a2.2 2.2 0 1 1 2.2 2.2v1.3" fill="none" stroke="#fff" stroke-width="1.7"/><circle cx="8" cy="12" r="1" fill="#fff"/>',
    "tutorial": f'<path d="M1.5 3.5c2-1 4-1 6.5.5v10c-2.5-1.5-4.5-1.5-6.5-.5z M14.5 3.5c-2-1-4-1-6.5.5v10c2.5-1.5 4.5-1.5 6.5-.5z" fill="#fff" stroke="{INK}"/>',
    "faq": f'<path d="M1.5 2.5h13v8h-7l-3 3v-3h-3z" fill="#d6e3f3" stroke="{BOX_DARK}"/><path d="M6.3 5a1.7 1.7 0 1 1 1.7 1.7v.8" fill="none" stroke="{BLUE}" stroke-width="1.3"/>',
    "helpsearch": f'<circle cx="6.5" cy="6.5" r="4.5" fill="#d6e3f3" stroke="{INK}" stroke-width="1.5"/><path d="M10 10l4.5 4.5" stroke="{INK}" stroke-width="2.2"/>',
    "news": f'<rect x="1.5" y="2.5" width="13" height="11" rx="1" fill="#fff" stroke="{INK}"/><rect x="3" y="4" width="4" height="4" fill="{RED}"/>' + lines(8, 4.5, 2, 5) + lines(3, 9.5, 2, 10),
    "about": bubble() + '<circle cx="8" cy="4.8" r="1.1" fill="#fff"/><path d="M8 7v5.5" stroke="#fff" stroke-width="2"/>',
    # title bar and the add dialog
    "language": f'<circle cx="8" cy="8" r="6.5" fill="#cfe3f7" stroke="{BLUE}"/><path d="M1.5 8h13M8 1.5c-3 3.5-3 9.5 0 13M8 1.5c3 3.5 3 9.5 0 13" fill="none" stroke="{BLUE}"/>',
    "hue": '<circle cx="5.5" cy="6" r="4" fill="#e74c3c" fill-opacity=".85"/><circle cx="10.5" cy="6" r="4" fill="#2ecc71" fill-opacity=".85"/><circle cx="8" cy="10.5" r="4" fill="#3498db" fill-opacity=".85"/>',
    "up": folder() + f'<path d="M8 12.5v-6M5.5 9l2.5-2.5 2.5 2.5" fill="none" stroke="{INK}" stroke-width="1.5"/>',
    "desktop": monitor(),
    "documents": folder() + page(6, 5, 7, 8),
    "computer": monitor() + f'<rect x="3" y="4" width="10" height="6" fill="#8fb8e8"/>',
    "gamestudio": folder() + '<path d="M6 9.5h6M9 7v5" stroke="#7a3b9a" stroke-width="1.6"/>',
    "viewicons": f'<rect x="1.5" y="1.5" width="5" height="5" fill="#d6e3f3" stroke="{BOX_DARK}"/><rect x="9.5" y="1.5" width="5" height="5" fill="#d6e3f3" stroke="{BOX_DARK}"/><rect x="1.5" y="9.5" width="5" height="5" fill="#d6e3f3" stroke="{BOX_DARK}"/><rect x="9.5" y="9.5" width="5" height="5" fill="#d6e3f3" stroke="{BOX_DARK}"/>',
    "viewsmall": "".join(f'<rect x="{x+.5}" y="{y+.5}" width="3" height="3" fill="#d6e3f3" stroke="{BOX_DARK}"/>' for x in (1, 6, 11) for y in (1, 6, 11)),
    "viewlist": "".join(f'<rect x="1.5" y="{y+.5}" width="2" height="2" fill="#d6e3f3" stroke="{BOX_DARK}"/><path d="M5 {y+1.5}h9" stroke="{INK}"/>' for y in (1, 5, 9, 13)),
    "viewreport": f'<rect x="1.5" y="1.5" width="13" height="13" fill="#fff" stroke="{INK}"/><path d="M1.5 5h13" stroke="{INK}"/><path d="M6 1.5v13M10.5 1.5v13" stroke="{GREY}"/>' + "".join(f'<path d="M1.5 {y}h13" stroke="#d0d7de"/>' for y in (8, 11)),
}

if __name__ == "__main__":
    with open("icons.qrc", "w") as qrc:
        qrc.write('<!DOCTYPE RCC><RCC version="1.0">\n<qresource prefix="/zord/icons">\n')
        for name, body in sorted(ICONS.items()):
            with open(f"{name}.svg", "w") as out:
                out.write(svg(body))
            qrc.write(f"  <file>{name}.svg</file>\n")
        qrc.write("</qresource>\n</RCC>\n")
