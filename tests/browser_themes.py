#!/usr/bin/env python3
"""The default themes in a real browser: headless Chromium renders each
language converted with `corvane convert --format html5 --full` (the light
and dark pair, no option), and the computed colour of a string, a number, a
comment, a keyword and, where the language has one, a preprocessor line must
be the theme's colour of its class, every class a colour of its own and at
4.5:1 against the block. The page follows the reader's preference (Chromium's
preferred colour scheme, light and dark), and a data-theme attribute on an
element around the block overrides it, the nearest one winning. The bundled
example of each language, a real file, is checked the same way by class.

    browser_themes.py CORVANE CHROMIUM
"""
import json
import os
import re
import subprocess
import sys
import tempfile

from headless_page import page_result

# language: (file name, source, {token text: theme class})
SAMPLES = {
    "CPP": ("a.cpp", '#include <x>\nint main() { return 42; } // c\nchar* s = "str";\n',
            {"#include <x>": "Preprocessor", "int": "Keyword", "42": "Number", "// c": "Comment",
             '"str"': "String"}),
    "JAVA": ("A.java", 'class A { int x = 42; String s = "str"; } // c\n',
             {"class": "Keyword", "42": "Number", '"str"': "String", "// c": "Comment"}),
    "JAVASCRIPT": ("a.js", 'var x = 42; // c\nvar s = "str";\n',
                   {"var": "Keyword", "42": "Number", "// c": "Comment", '"str"': "String"}),
    "PHP": ("a.php", '<?php\n$x = 42; // c\nif ($x) { echo "str"; }\n',
            {"42": "Number", "// c": "Comment", "if": "Keyword", '"str"': "String",
             "$x": "Variable"}),
    "PERL": ("a.pl", 'use strict;\nmy $x = 42; # c\nmy $s = "str";\n',
             {"strict": "Preprocessor", "my": "Keyword", "42": "Number", "# c": "Comment",
              '"str"': "String"}),
    "FOXPRO": ("a.prg", '* c\nIF x = 42\n  s = "str"\nENDIF\n',
               {"* c": "Comment", "IF": "Keyword", "42": "Number", '"str"': "String"}),
    "VisualBasic": ("a.bas", "' c\nDim x = 42\nDim s = \"str\"\n",
                    {"' c": "Comment", "Dim": "Keyword", "42": "Number", '"str"': "String"}),
    "PASCAL": ("a.pas", "{$R+}\nbegin { c }\n  s := 'str'; x := 42;\nend.\n",
               {"{$R+}": "Preprocessor", "begin": "Keyword", "{ c }": "Comment",
                "'str'": "String", "42": "Number"}),
}

# The bundled examples, real files of each language: the first span of each
# class must show its theme class's colour.
EXAMPLES = {"CPP": "example.cpp", "JAVA": "example.java", "JAVASCRIPT": "example.js",
            "PHP": "example.php", "PERL": "example.pl", "FOXPRO": "example.prg",
            "VisualBasic": "example.bas", "PASCAL": "example.pas"}
CLASSES = {"cv-comment": "Comment", "cv-string": "String", "cv-number": "Number",
           "cv-reserved-word": "Keyword", "cv-preprocessor": "Preprocessor",
           "cv-pragma": "Preprocessor"}

# Marks put on the page before reading: (on <html>, on a <div> around the
# block) -> which theme the block must show, by the reader's preference.
STATES = [
    ((None, None), {"light": "light", "dark": "dark"}),
    (("dark", None), {"light": "dark", "dark": "dark"}),
    (("light", None), {"light": "light", "dark": "light"}),
    (("dark", "light"), {"light": "light", "dark": "light"}),
    (("light", "dark"), {"light": "dark", "dark": "dark"}),
]

SCRIPT = """
<script>
const wanted = WANTED;
const classes = CLASS_NAMES;
const states = STATES;
const pre = document.querySelector("pre");
const wrap = document.createElement("div");
pre.parentNode.insertBefore(wrap, pre);
wrap.appendChild(pre);
const result = [];
for (const [root, around] of states) {
  for (const [element, mark] of [[document.documentElement, root], [wrap, around]]) {
    if (mark) element.setAttribute("data-theme", mark); else element.removeAttribute("data-theme");
  }
  const state = {block: getComputedStyle(pre).backgroundColor,
                 page: getComputedStyle(document.body).backgroundColor, tokens: {}};
  for (const span of pre.querySelectorAll("span")) {
    const text = span.textContent.trim();
    if (wanted.includes(text) && span.children.length === 0) {
      const s = getComputedStyle(span);
      state.tokens[text] = {color: s.color, fontWeight: s.fontWeight, fontStyle: s.fontStyle};
    }
  }
  state.classes = {};
  for (const cls of classes) {
    const span = pre.querySelector("span." + cls);
    if (span) {
      const s = getComputedStyle(span);
      state.classes[cls] = {color: s.color, fontWeight: s.fontWeight, fontStyle: s.fontStyle};
    }
  }
  result.push(state);
}
document.body.setAttribute("data-result", JSON.stringify(result));
</script>
"""


def render(chromium, page, work, scheme):
    # Blink's preferred colour scheme: 0 dark, 1 light.
    return page_result(chromium, page, work,
                       flags=["--blink-settings=preferredColorScheme=%d" % (0 if scheme == "dark" else 1)])


def theme(corvane, name):
    """A built-in theme's page background and class styles, from its file."""
    text = subprocess.run([corvane, "theme", name], capture_output=True, check=True,
                          text=True).stdout
    classes, section = {}, None
    for line in text.splitlines():
        if line.startswith("["):
            section = line.strip("[]")
            classes[section] = {}
        elif "=" in line and section:
            key, value = line.split("=", 1)
            classes[section][key] = value
    return classes


def rgb(hex_colour):
    v = int(hex_colour.lstrip("#"), 16)
    return "rgb(%d, %d, %d)" % (v >> 16, v >> 8 & 0xFF, v & 0xFF)


def luminance(css):
    r, g, b = (int(x) for x in re.findall(r"\d+", css)[:3])

    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def check_style(what, name, cls, style, want, block, failures):
    """One token's computed style against its theme class; its colour."""
    expected = rgb(want[cls]["Foreground"])
    if style["color"] != expected:
        failures.append("%s: %r (%s) is %s, not %s" % (what, name, cls, style["color"], expected))
    words = want[cls].get("Style", "none")
    if (style["fontWeight"] == "700") != ("bold" in words):
        failures.append("%s: %r weight %s, theme says %s" % (
            what, name, style["fontWeight"], words))
    if (style["fontStyle"] == "italic") != ("italic" in words):
        failures.append("%s: %r style %s, theme says %s" % (what, name, style["fontStyle"], words))
    ratio = contrast(style["color"], block)
    if ratio < 4.5:
        failures.append("%s: %r at %.2f:1" % (what, name, ratio))
    return style["color"]


def main():
    corvane, chromium = sys.argv[1], sys.argv[2]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    themes = {name: theme(corvane, name) for name in ("light", "dark")}
    failures = []
    checked = 0
    with tempfile.TemporaryDirectory() as work:
        for language, (name, source, tokens) in SAMPLES.items():
            src = os.path.join(work, name)
            with open(src, "w", encoding="utf-8") as f:
                f.write(source)
            page_text = subprocess.run([corvane, "convert", "--format", "html5", "--syntax", "classic", "--full", src],
                                       capture_output=True, check=True).stdout.decode("utf-8")
            script = SCRIPT.replace("CLASS_NAMES", json.dumps(list(CLASSES))).replace(
                "WANTED", json.dumps(list(tokens))).replace(
                "STATES", json.dumps([list(marks) for marks, _ in STATES]))
            page = os.path.join(work, name + ".html")
            with open(page, "w", encoding="utf-8") as f:
                f.write(page_text.replace("</body>", script + "</body>"))
            for scheme in ("light", "dark"):
                states = render(chromium, page, work, scheme)
                for (marks, shows), got in zip(STATES, states):
                    want = themes[shows[scheme]]
                    what = "%s, %s preferred, marks %s" % (language, scheme, marks)
                    if got["block"] != rgb(want["Theme"]["Background"]):
                        failures.append("%s: block %s, not %s" % (what, got["block"],
                                                                  want["Theme"]["Background"]))
                    if got["page"] != got["block"] and marks == (None, None):
                        failures.append("%s: page %s around a block %s" % (what, got["page"],
                                                                           got["block"]))
                    colours = set()
                    for text, cls in tokens.items():
                        style = got["tokens"].get(text)
                        if style is None:
                            failures.append("%s: no span holds %r" % (what, text))
                            continue
                        colours.add(check_style(what, text, cls, style, want, got["block"],
                                                failures))
                        checked += 1
                    if len(colours) != len(tokens):
                        failures.append("%s: %d classes in %d colours" % (
                            what, len(tokens), len(colours)))
        # The examples: every class of the list the file has, unmarked.
        for language, name in EXAMPLES.items():
            src = os.path.join(root, "examples", name)
            page_text = subprocess.run([corvane, "convert", "--format", "html5", "--syntax", "classic", "--full", src],
                                       capture_output=True, check=True).stdout.decode("utf-8")
            script = SCRIPT.replace("CLASS_NAMES", json.dumps(list(CLASSES))).replace("WANTED", "[]").replace("STATES", "[[null, null]]")
            page = os.path.join(work, name + ".html")
            with open(page, "w", encoding="utf-8") as f:
                f.write(page_text.replace("</body>", script + "</body>"))
            for scheme in ("light", "dark"):
                got = render(chromium, page, work, scheme)[0]
                what = "%s, %s preferred" % (name, scheme)
                want = themes[scheme]
                found = {cls: CLASSES[cls] for cls in got["classes"]}
                if not {"Comment", "String", "Number", "Keyword"} <= set(found.values()):
                    failures.append("%s: classes %s only" % (what, sorted(got["classes"])))
                colours = {check_style(what, cls, theme_class, got["classes"][cls], want,
                                       got["block"], failures)
                           for cls, theme_class in found.items()}
                checked += len(found)
                if len(colours) != len(set(found.values())):
                    failures.append("%s: %d classes in %d colours" % (
                        what, len(set(found.values())), len(colours)))
    print("%d computed token styles in %d languages and %d examples, both preferences" % (
        checked, len(SAMPLES), len(EXAMPLES)))
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
