#!/usr/bin/env python3
"""The svg format in a real browser: headless Chromium renders a picture
converted with colour settings of our own, and the computed style of a few
tspans must be what the settings say; the text of each line is the source's
and the picture is as wide and as tall as its root says it is.

    browser_svg.py CORVANE CHROMIUM
"""
import json
import os
import subprocess
import sys
import tempfile

from headless_page import page_result

SOURCE = "begin { note }\n\tx := 42;\nend.\n"
# Settings: colours are 0x00BBGGRR; styles 1 bold, 2 italic, 4 underline.
SETTINGS = (
    "[Comment]\nForeground=255\nBackground=16776960\nStyle=2\n"  # red, italic
    "[Number]\nForeground=32768\nBackground=536870911\nStyle=4\n"  # green, underlined
    "[Reserved word]\nForeground=8388608\nBackground=536870911\nStyle=1\n"  # navy, bold
)
EXPECTED = {
    "{ note }": {"fill": "rgb(255, 0, 0)", "fontStyle": "italic", "fontWeight": "400"},
    "42": {"fill": "rgb(0, 128, 0)", "textDecorationLine": "underline"},
    "begin": {"fill": "rgb(0, 0, 128)", "fontWeight": "700"},
}
SCRIPT = """<script>
const wanted = WANTED;
const result = {styles: {}, lines: [], family: ""};
for (const t of document.querySelectorAll("tspan")) {
  const key = t.textContent.trim();
  if (wanted.includes(key)) {
    const s = getComputedStyle(t);
    result.styles[key] = {fill: s.fill, fontStyle: s.fontStyle, fontWeight: s.fontWeight,
                          textDecorationLine: s.textDecorationLine};
  }
}
for (const t of document.querySelectorAll("text")) result.lines.push(t.textContent);
result.size = [document.documentElement.width.baseVal.value,
               document.documentElement.height.baseVal.value];
let right = 0;
for (const t of document.querySelectorAll("text")) right = Math.max(right, t.x.baseVal[0].value + t.getComputedTextLength());
result.right = right;
result.family = getComputedStyle(document.querySelector("text")).fontFamily + " " + getComputedStyle(document.querySelector("text")).fontSize + " " + document.querySelector("text").getComputedTextLength() + " " + document.querySelector("text").getNumberOfChars();
document.documentElement.setAttribute("data-result", JSON.stringify(result));
</script>
"""


def main():
    corvane, chromium = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        os.makedirs(os.path.join(work, "Settings"))
        with open(os.path.join(work, "Settings", "PASCAL.ini"), "w") as f:
            f.write(SETTINGS)
        src = os.path.join(work, "a.pas")
        with open(src, "w") as f:
            f.write(SOURCE)
        svg = subprocess.run([corvane, "convert", "--format", "svg", "--full", "--theme", "classic",
                              "--settings-dir", work, src],
                             capture_output=True, check=True).stdout.decode("utf-8")
        page = os.path.join(work, "a.svg")
        script = SCRIPT.replace("WANTED", json.dumps(list(EXPECTED)))
        with open(page, "w", encoding="utf-8") as f:
            f.write(svg.replace("</svg>", script + "</svg>"))
        got = page_result(chromium, page, work)
        for text, want in EXPECTED.items():
            style = got["styles"].get(text)
            if style is None:
                failures.append(f"no tspan holds {text!r}")
                continue
            for key, value in want.items():
                ok = style[key] == value
                print(f"{text!r} {key} {style[key]}", "ok" if ok else f"!= {value}")
                if not ok:
                    failures.append(f"{text!r} {key} is {style[key]}, not {value}")
        want_lines = [l.expandtabs(8) for l in SOURCE.rstrip("\n").split("\n")]
        print("lines", got["lines"])
        if got["lines"] != want_lines:
            failures.append(f"the lines are {got['lines']!r}, not {want_lines!r}")
        width, height = got["size"]
        print(f"picture {width} x {height}, text reaches x = {got['right']:.1f}", got["family"])
        # The text fits, and the picture is no wider than its text and the margin.
        if not (got["right"] <= width and width - got["right"] <= 12):
            failures.append(f"the text reaches {got['right']}, the picture is {width} wide")
    for f in failures:
        print("FAIL:", f)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
