#!/usr/bin/env python3
"""Draws the picture of the splash and about window (263 by 145 pixels) as SVG: a night-blue field with a
glow, the package box of the icon set seen larger, encrypted entries streaming into it, and the program's
name. The version is drawn by the window itself at the lower left. Run it in this folder to rewrite
splash.svg."""

W, H = 263, 145
BOX = "#4f86c6"
BOX_DARK = "#2f5f96"
BOX_LID = "#7aa7dc"
GOLD = "#d9a21b"
PAPER = "#ffffff"
INK = "#34495e"


def background():
    return (
        '<defs>'
        '<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#0d1b2e"/><stop offset="1" stop-color="#1d3a5f"/></linearGradient>'
        '<radialGradient id="glow" cx=".72" cy=".45" r=".55">'
        '<stop offset="0" stop-color="#5fa3e8" stop-opacity=".55"/>'
        '<stop offset="1" stop-color="#5fa3e8" stop-opacity="0"/></radialGradient>'
        '<linearGradient id="front" x1="0" y1="0" x2="0" y2="1">'
        f'<stop offset="0" stop-color="{BOX}"/><stop offset="1" stop-color="{BOX_DARK}"/></linearGradient>'
        '</defs>'
        f'<rect width="{W}" height="{H}" fill="url(#sky)"/>'
        f'<rect width="{W}" height="{H}" fill="url(#glow)"/>'
    )


def grid():
    lines = []
    for x in range(0, W, 16):
        lines.append(f'<path d="M{x + .5} 0v{H}" stroke="#ffffff" stroke-opacity=".04"/>')
    for y in range(0, H, 16):
        lines.append(f'<path d="M0 {y + .5}h{W}" stroke="#ffffff" stroke-opacity=".04"/>')
    return "".join(lines)


def page(x, y, scale, opacity):
    w, h, f = 10 * scale, 13 * scale, 3 * scale
    body = (f'<path d="M{x} {y}h{w - f}l{f} {f}v{h - f}h-{w}z" fill="{PAPER}" stroke="{INK}" '
            f'stroke-width="{.8 * scale:.2f}"/>'
            f'<path d="M{x + w - f} {y}v{f}h{f}" fill="none" stroke="{INK}" stroke-width="{.8 * scale:.2f}"/>')
    for i in range(3):
        body += (f'<path d="M{x + 2 * scale} {y + (5 + 2 * i) * scale}h{6 * scale}" stroke="#8a97a5" '
                 f'stroke-width="{.8 * scale:.2f}"/>')
    return f'<g opacity="{opacity}">{body}</g>'


def box(x, y, w, h):
    lid = 12
    return (
        f'<path d="M{x} {y + lid}l{lid} -{lid}h{w - 2 * lid}l{lid} {lid}z" fill="{BOX_LID}" stroke="{BOX_DARK}" '
        'stroke-width="1.5"/>'
        f'<rect x="{x}" y="{y + lid}" width="{w}" height="{h - lid}" rx="3" fill="url(#front)" '
        f'stroke="{BOX_DARK}" stroke-width="1.5"/>'
        f'<rect x="{x + w / 2 - 9}" y="{y + lid + 12}" width="18" height="15" rx="2" fill="{GOLD}" '
        'stroke="#8a6510" stroke-width="1.2"/>'
        f'<path d="M{x + w / 2 - 5} {y + lid + 12}v-5a5 5 0 0 1 10 0v5" fill="none" stroke="#8a6510" '
        'stroke-width="2.4"/>'
        f'<circle cx="{x + w / 2}" cy="{y + lid + 18}" r="2" fill="#5a420a"/>'
    )


def title():
    return (
        '<text x="16" y="52" font-family="DejaVu Sans, Verdana, sans-serif" font-size="38" font-weight="bold" '
        'letter-spacing="3" fill="#000000" fill-opacity=".45">ZORD</text>'
        '<text x="14" y="50" font-family="DejaVu Sans, Verdana, sans-serif" font-size="38" font-weight="bold" '
        'letter-spacing="3" fill="#eaf3ff">ZORD</text>'
        f'<path d="M15 60h112" stroke="{GOLD}" stroke-width="2"/>'
        '<text x="15" y="78" font-family="DejaVu Sans, Verdana, sans-serif" font-size="12" fill="#9fc3ea" '
        'letter-spacing="1.5">.gsr</text>'
    )


def main():
    body = background() + grid()
    body += page(150, 22, 1.6, ".55") + page(176, 12, 1.9, ".8") + page(205, 26, 1.5, ".6")
    body += box(160, 60, 78, 66)
    body += title()
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">'
           + body + "</svg>\n")
    with open("splash.svg", "w", encoding="utf-8") as out:
        out.write(svg)


if __name__ == "__main__":
    main()
