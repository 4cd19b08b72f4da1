#!/usr/bin/env python3
"""The html5 format in a real browser: headless Chromium renders documents
converted with colour settings of our own, and the computed style of a few
tokens must be what the settings say, with the embedded stylesheet and with
style attributes. With line numbers, the text a reader selects and copies
must be the source alone (and a control page whose numbers can be selected
shows that they would be seen).

    browser_html5.py CORVANE CHROMIUM
"""
import json
import os
import subprocess
import sys
import tempfile

from headless_page import page_result

SOURCE = "begin { note }\n  x := 42;\nend.\n"
# Settings: colours are 0x00BBGGRR; styles 1 bold, 2 italic, 4 underline.
SETTINGS = (
    "[Comment]\nForeground=255\nBackground=16776960\nStyle=2\n"  # red on cyan, italic
    "[Number]\nForeground=32768\nBackground=536870911\nStyle=4\n"  # green, underlined
    "[Reserved word]\nForeground=8388608\nBackground=536870911\nStyle=1\n"  # navy, bold
)
# Text of a token -> what its computed style must hold.
EXPECTED = {
    "{ note }": {"color": "rgb(255, 0, 0)", "backgroundColor": "rgb(0, 255, 255)",
                 "fontStyle": "italic", "fontWeight": "400"},
    "42": {"color": "rgb(0, 128, 0)", "textDecorationLine": "underline"},
    "begin": {"color": "rgb(0, 0, 128)", "fontWeight": "700"},
}

# Finds the innermost element holding each text, writes its computed style
# and the selected text of the block into the page, which --dump-dom prints.
SCRIPT = """
<script>
const wanted = WANTED;
const result = {styles: {}};
for (const span of document.querySelectorAll("pre span")) {
  if (wanted.includes(span.textContent.trim())) {
    const s = getComputedStyle(span);
    result.styles[span.textContent.trim()] = {color: s.color, backgroundColor: s.backgroundColor,
      fontStyle: s.fontStyle, fontWeight: s.fontWeight, textDecorationLine: s.textDecorationLine};
  }
}
result.block = getComputedStyle(document.querySelector("pre")).backgroundColor;
const range = document.createRange();
range.selectNodeContents(document.querySelector("pre"));
getSelection().removeAllRanges();
getSelection().addRange(range);
result.selected = getSelection().toString();
document.body.setAttribute("data-result", JSON.stringify(result));
</script>
"""


def render(chromium, page, work):
    return page_result(chromium, page, work)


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
        script = SCRIPT.replace("WANTED", json.dumps(list(EXPECTED)))
        for shape in (["--line-numbers"], ["--inline-styles", "--line-numbers"]):
            page_text = subprocess.run(
                [corvane, "convert", "--format", "html5", "--syntax", "classic", "--full", "--theme", "classic",
                 "--settings-dir", work]
                + shape + [src], capture_output=True, check=True).stdout.decode("utf-8")
            page = os.path.join(work, "page.html")
            with open(page, "w", encoding="utf-8") as f:
                f.write(page_text.replace("</body>", script + "</body>"))
            got = render(chromium, page, work)
            name = " ".join(shape)
            for text, want in EXPECTED.items():
                style = got["styles"].get(text)
                if style is None:
                    failures.append(f"{name}: no span holds {text!r}")
                    continue
                for key, value in want.items():
                    ok = style[key] == value
                    print(f"{name}: {text!r} {key} {style[key]}", "ok" if ok else f"!= {value}")
                    if not ok:
                        failures.append(f"{name}: {text!r} {key} is {style[key]}, not {value}")
            if got["block"] != "rgb(255, 255, 255)":
                failures.append(f"{name}: block background {got['block']}")
            selected = got["selected"].rstrip("\n")
            print(f"{name}: selected text {selected!r}")
            if selected != SOURCE.rstrip("\n"):
                failures.append(f"{name}: the selection is {selected!r}, not the source")
        # A control page whose numbers can be selected: they are copied,
        # else this test could not see them at all.
        with open(page, "w", encoding="utf-8") as f:
            f.write(page_text.replace("user-select:none", "color:inherit")
                    .replace("</body>", script + "</body>"))
        selected = render(chromium, page, work)["selected"]
        print(f"control page with selectable numbers: selected text {selected!r}")
        if "1" not in selected:
            failures.append("the control page's numbers are not selected: the check sees nothing")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
