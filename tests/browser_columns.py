#!/usr/bin/env python3
"""Columns in a real browser: a converted listing rendered by headless
Chromium keeps its columns, with the Japanese fonts installed and without
them (a font configuration that hides them). Characters that line up in the
source start at the same x position on the page.

A control page, written without the generic family after the face, shows
the fault the family mends: where the face is missing, the browser falls
back to a proportional font and the columns drift.

    browser_columns.py CORVANE CHROMIUM
"""
import os
import subprocess
import sys
import tempfile

from headless_page import page_result

SOURCE = (
    "iiii := 1;\n"
    "WWWW := 2;\n"
    "    x := 3;\n"
    "    yy := 4;\n"
)
# Pairs of (line, text) that must start at the same x: the ":=" of lines
# one and two, and the first letter of the two indented lines.
PAIRS = [((0, ":="), (1, ":=")), ((2, "x"), (3, "yy"))]

# Measures where each text starts and writes the x positions into the page,
# which --dump-dom then prints.
SCRIPT = """
<script>
const lines = document.querySelector("pre").innerText.split(/\\r?\\n/);
function startOf(line, text) {
  const walker = document.createTreeWalker(document.querySelector("pre"), NodeFilter.SHOW_TEXT);
  let lineNo = 0, node;
  while ((node = walker.nextNode())) {
    const parts = node.data.split("\\n");
    for (let i = 0; i < parts.length; ++i) {
      if (i > 0) ++lineNo;
      if (lineNo !== line) continue;
      const at = parts[i].indexOf(text);
      if (at < 0) continue;
      let offset = at;
      for (let k = 0; k < i; ++k) offset += parts[k].length + 1;
      const range = document.createRange();
      range.setStart(node, offset);
      range.setEnd(node, offset + 1);
      return range.getBoundingClientRect().left;
    }
  }
  return NaN;
}
const out = PAIRS.map(p => [startOf(p[0][0], p[0][1]), startOf(p[1][0], p[1][1])]);
const fonts = getComputedStyle(document.querySelector("pre font")).fontFamily;
document.body.setAttribute("data-columns", JSON.stringify({out, fonts}));
</script>
"""

NO_JAPANESE_FONTS = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont>
    <glob>*ipa*</glob><glob>*IPA*</glob><glob>*japanese*</glob>
  </rejectfont></selectfont>
</fontconfig>
"""


def render(chromium, page, work, fontconfig):
    env = dict(os.environ)
    if fontconfig:
        env["FONTCONFIG_FILE"] = fontconfig
    return page_result(chromium, page, work, "data-columns", env=env)


def main():
    corvane, chromium = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        src = os.path.join(work, "columns.pas")
        with open(src, "w", encoding="utf-8") as f:
            f.write(SOURCE)
        html_text = subprocess.run([corvane, "convert", "--classic", "--full", src], capture_output=True,
                                   check=True).stdout.decode("utf-8")
        if 'face="ＭＳ ゴシック,monospace"' not in html_text:
            failures.append("the face list does not end in monospace")
        script = SCRIPT.replace("PAIRS", repr([[list(a), list(b)] for a, b in PAIRS]))
        pages = {}
        for name, text in (("fixed", html_text),
                           ("control", html_text.replace(",monospace", ""))):
            pages[name] = os.path.join(work, name + ".html")
            with open(pages[name], "w", encoding="utf-8") as f:
                f.write(text.replace("</body>", script + "</body>"))
        fontconf = os.path.join(work, "no-japanese.conf")
        with open(fontconf, "w") as f:
            f.write(NO_JAPANESE_FONTS)
        for fonts, config in (("with the Japanese fonts", None),
                              ("without the Japanese fonts", fontconf)):
            got = render(chromium, pages["fixed"], work, config)
            for (a, b), (pa, pb) in zip(got["out"], PAIRS):
                ok = a == a and abs(a - b) < 0.5  # a == a: not NaN
                print(f"{fonts}: {pa} at x={a}, {pb} at x={b} ({got['fonts']}):",
                      "same column" if ok else "DRIFT")
                if not ok:
                    failures.append(f"{fonts}: {pa} and {pb} are not in one column")
        # The control page must drift where no Japanese font stands in,
        # else this test could not see the fault at all.
        got = render(chromium, pages["control"], work, fontconf)
        drift = any(abs(a - b) >= 0.5 for a, b in got["out"])
        print("control page without the generic family:", "drifts" if drift else "no drift",
              got["out"])
        if not drift:
            failures.append("the control page keeps its columns: the check sees nothing")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
