#!/usr/bin/env python3
"""Contrast of other highlighters' best-known themes, measured as their users
get them: each tool is run as a black box and the colours are read from the
stylesheet it writes. Prints a Markdown table: the WCAG 2.1 contrast ratio of
each token class against the theme's background (4.5:1 is AA for text).

    tools/theme-contrast/peers.py > table.md

Needs pygmentize (python3-pygments) and highlight on the PATH; a tool that is
missing is left out of the table. Corvane's own built-in themes come first,
read from `corvane theme NAME` (the corvane on the PATH, or CORVANE).
"""
import os
import re
import shutil
import subprocess
import sys

CLASSES = ["text", "comment", "keyword", "string", "number", "preprocessor", "operator", "line numbers"]

PYGMENTS = ["default", "friendly", "tango", "vs", "xcode", "solarized-light", "gruvbox-light",
            "monokai", "dracula", "one-dark", "github-dark", "solarized-dark", "nord",
            "gruvbox-dark", "zenburn"]
HIGHLIGHT = ["edit-kwrite", "edit-eclipse", "edit-vim", "edit-xcode", "edit-msvs2008",
             "github", "solarized-light", "molokai", "solarized-dark", "zenburn", "edit-vim-dark"]


def luminance(hex_colour):
    rgb = [int(hex_colour[i:i + 2], 16) / 255 for i in (0, 2, 4)]
    lin = [c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4 for c in rgb]
    return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]


def ratio(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def norm(colour):
    colour = colour.strip().lstrip("#").lower()
    if len(colour) == 3:
        colour = "".join(c * 2 for c in colour)
    return colour if re.fullmatch(r"[0-9a-f]{6}", colour) else None


def rules(css):
    """selector -> {property: value} for every rule of the stylesheet."""
    out = {}
    css = re.sub(r"/\*.*?\*/", "", css, flags=re.S)
    for selector, body in re.findall(r"([^{}]+)\{([^}]*)\}", css):
        props = {}
        for decl in body.split(";"):
            if ":" in decl:
                key, value = decl.split(":", 1)
                props[key.strip()] = value.strip()
        for one in selector.split(","):
            out.setdefault(" ".join(one.split()), {}).update(props)
    return out


def colour_of(props):
    for key in ("color", "background-color", "background"):
        if key in props:
            return norm(props[key].split()[0]) if key == "color" else None
    return None


def pygments_theme(name):
    css = subprocess.run(["pygmentize", "-f", "html", "-S", name, "-a", ".x"],
                         capture_output=True, text=True, check=True).stdout
    r = rules(css)
    page = r.get(".x", {})
    background = norm(page.get("background", "#ffffff").split()[0]) or "ffffff"
    text = norm(page.get("color", "#000000")) or "000000"

    def token(*chain):  # a token type falls back to its parents, then to the text
        for short in chain:
            c = colour_of(r.get(".x ." + short, {}))
            if c:
                return c
        return text

    lines = r.get("span.linenos", {}).get("color", "inherit")
    return background, {
        "text": text,
        "comment": token("c"),
        "keyword": token("k"),
        "string": token("s", "l"),
        "number": token("m", "l"),
        "preprocessor": token("cp", "c"),
        "operator": token("o"),
        "line numbers": norm(lines) or text,
    }


def highlight_theme(name):
    page = subprocess.run(["highlight", "--out-format=html", "--style=" + name, "--include-style",
                           "--syntax=c"], input="int x;\n", capture_output=True, text=True,
                          check=True).stdout
    r = rules(page)
    pre = r.get("pre.hl", {})
    background = norm(pre.get("background-color", "#ffffff")) or "ffffff"
    text = norm(pre.get("color", "#000000")) or "000000"

    def token(short):
        return colour_of(r.get(".hl." + short, {})) or text

    return background, {
        "text": text, "comment": token("com"), "keyword": token("kwa"), "string": token("str"),
        "number": token("num"), "preprocessor": token("ppc"), "operator": token("opt"),
        "line numbers": token("lin"),
    }


def corvane_themes(corvane):
    listing = subprocess.run([corvane, "themes"], capture_output=True, text=True, check=True)
    for line in listing.stdout.splitlines():
        name = line.split()[0] if line.strip() else ""
        if not name or name == "classic":
            continue
        text = subprocess.run([corvane, "theme", name], capture_output=True, text=True,
                              check=True).stdout
        sections, section = {}, None
        for raw in text.splitlines():
            raw = raw.strip()
            if raw.startswith("["):
                section = raw.strip("[]")
                sections[section] = {}
            elif "=" in raw and section is not None and not raw.startswith(";"):
                key, value = raw.split("=", 1)
                sections[section][key.strip()] = value.strip()
        page = sections["Theme"]
        background, fg = norm(page["Background"]), norm(page["Text"])

        def token(cls):
            return norm(sections.get(cls, {}).get("Foreground", "none")) or fg

        yield name, background, {
            "text": fg, "comment": token("Comment"), "keyword": token("Keyword"),
            "string": token("String"), "number": token("Number"),
            "preprocessor": token("Preprocessor"), "operator": token("Operator"),
            "line numbers": norm(page["Line numbers"]) or fg,
        }


def row(tool, name, background, colours):
    cells = []
    for cls in CLASSES:
        value = ratio(colours[cls], background)
        mark = "" if value >= (3 if cls == "line numbers" else 4.5) else " ✗"
        cells.append(f"{value:.1f}{mark}")
    return f"| {tool} {name} | #{background} | " + " | ".join(cells) + " |"


def main():
    print("| theme | background | " + " | ".join(CLASSES) + " |")
    print("|---|---|" + "---|" * len(CLASSES))
    corvane = os.environ.get("CORVANE") or shutil.which("corvane")
    if corvane:
        for name, background, colours in corvane_themes(corvane):
            print(row("Corvane", name, background, colours))
    if shutil.which("pygmentize"):
        for name in PYGMENTS:
            try:
                print(row("Pygments", name, *pygments_theme(name)))
            except subprocess.CalledProcessError:
                print(f"Pygments has no style {name}", file=sys.stderr)
    if shutil.which("highlight"):
        for name in HIGHLIGHT:
            try:
                print(row("highlight", name, *highlight_theme(name)))
            except subprocess.CalledProcessError:
                print(f"highlight has no theme {name}", file=sys.stderr)


if __name__ == "__main__":
    main()
