#!/usr/bin/env python3
"""Line numbers, line ids and highlighted lines of the html5 format in a
real browser (headless Chromium): numbered or not, tab-aligned text stands
at the same x from the code's first column, with classes and with style
attributes; every numbered line has its id "L<n>" at its own height; the
numbers stand left of the code; a highlighted line's background reaches
the block's right edge; after --lines the numbers are the file's own.

    browser_lines.py CORVANE CHROMIUM
"""
import json
import os
import subprocess
import sys
import tempfile

from headless_page import page_result

# Tab-aligned comments: every "#" is at column 16 with tabs of 8.
SOURCE = (
    "my $a = 1;\t# first\n"
    "my $longer = 2;\t# second\n"
    "\tmy $i;\t# third\n"
    "$x = 4;\t\t# fourth\n"
)

SCRIPT = """
<script>
const pre = document.querySelector("pre");
function rectOf(line, text) {
  const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
  let lineNo = 0, node;
  while ((node = walker.nextNode())) {
    if (node.parentElement.getAttribute("aria-hidden") === "true") continue;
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
      return range.getBoundingClientRect();
    }
  }
  return null;
}
const result = {hashes: [], starts: [], absolute: [], ids: [], numbers: [], highlight: null};
const first = rectOf(0, FIRST);
for (let i = 0; i < LINES; ++i) {
  const hash = rectOf(i, "#");
  result.hashes.push(hash ? hash.left - first.left : null);
  result.starts.push(hash ? hash.top : null);
  result.absolute.push(hash ? hash.left : null);
}
result.codeLeft = first.left;
for (const el of document.querySelectorAll("pre [id]")) {
  const r = el.getBoundingClientRect();
  result.ids.push([el.id, r.top, r.bottom]);
}
for (const el of document.querySelectorAll("pre .cv-line")) {
  const s = getComputedStyle(el, "::before");
  result.numbers.push(s.content);
}
for (const el of document.querySelectorAll("pre [aria-hidden=true]")) {
  const r = el.getBoundingClientRect();
  result.numbers.push([el.textContent, r.left, r.right]);
}
const hl = document.querySelector(".cv-highlight") ||
           document.querySelector("pre span[style*=inline-block]");
if (hl) {
  const r = hl.getBoundingClientRect(), p = pre.getBoundingClientRect();
  result.highlight = {right: r.right, blockRight: p.right - parseFloat(getComputedStyle(pre).paddingRight),
                      background: getComputedStyle(hl).backgroundColor};
}
document.body.setAttribute("data-result", JSON.stringify(result));
</script>
"""


def render(chromium, page, work):
    return page_result(chromium, page, work)


def convert(corvane, src, work, name, options, lines, first="m"):
    out = os.path.join(work, name + ".html")
    subprocess.run([corvane, "convert", "--format", "html5", "--full", "-o", out, *options, src],
                   check=True)
    with open(out, encoding="utf-8") as f:
        text = f.read()
    with open(out, "w", encoding="utf-8") as f:
        f.write(text.replace("</body>", SCRIPT.replace("LINES", str(lines)).replace("FIRST", json.dumps(first)) + "</body>"))
    return out


def main():
    corvane, chromium = sys.argv[1], sys.argv[2]
    failures = []

    def check(ok, what):
        print(("ok:   " if ok else "FAIL: ") + what)
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory() as work:
        src = os.path.join(work, "aligned.pl")
        with open(src, "w", encoding="utf-8") as f:
            f.write(SOURCE)
        for mode in ([], ["--inline-styles"]):
            label = "style attributes" if mode else "classes"
            plain = render(chromium, convert(corvane, src, work, "plain", mode, 4), work)
            numbered = render(chromium, convert(
                corvane, src, work, "numbered", mode + ["--line-numbers"], 4), work)
            print(label, "without numbers:", plain["hashes"], "with:", numbered["hashes"])
            check(len(set(plain["hashes"])) == 1, f"{label}: the comments are aligned without numbers")
            check(all(a is not None and b is not None and abs(a - b) < 0.5
                      for a, b in zip(plain["hashes"], numbered["hashes"])),
                  f"{label}: tab-aligned text keeps its x with line numbers")
            check(numbered["codeLeft"] > plain["codeLeft"] + 1,
                  f"{label}: the gutter stands left of the code")
            ids = {i[0]: i for i in numbered["ids"]}
            check(sorted(ids) == ["L1", "L2", "L3", "L4"], f"{label}: an id per line {sorted(ids)}")
            check(all(f"L{n + 1}" in ids and ids[f"L{n + 1}"][1] <= numbered["starts"][n] + 1 and
                      numbered["starts"][n] < ids[f"L{n + 1}"][2] for n in range(4)),
                  f"{label}: each id is at its line's height")
            if mode:
                check([n[0] for n in numbered["numbers"]] == ["1", "2", "3", "4"] and
                      all(n[2] <= numbered["codeLeft"] + 0.5 for n in numbered["numbers"]),
                      f"{label}: the numbers end left of the code {numbered['numbers']}")
            else:
                check(numbered["numbers"] == ["counter(cv-line)"] * 4,
                      f"{label}: the numbers are drawn by the counter")
            lit = render(chromium, convert(corvane, src, work, "highlighted",
                                           mode + ["--highlight-lines", "2"], 4), work)
            h = lit["highlight"]
            check(h is not None and abs(h["right"] - h["blockRight"]) < 1.5 and
                  h["background"] not in ("rgba(0, 0, 0, 0)", "transparent"),
                  f"{label}: a highlighted line's background reaches the block's end {h}")
            check(all(a is not None and abs(a - b) < 0.5
                      for a, b in zip(lit["hashes"], plain["hashes"])),
                  f"{label}: a highlighted line keeps its tab stops")
            part = render(chromium, convert(corvane, src, work, "part",
                                            mode + ["--line-numbers", "--lines", "3:4"], 2), work)
            check(sorted(i[0] for i in part["ids"]) == ["L3", "L4"],
                  f"{label}: --lines keeps the file's numbers in the ids")
            check(all(a is not None and abs(a - b) < 0.5
                      for a, b in zip(part["absolute"], numbered["absolute"][2:])),
                  f"{label}: --lines keeps the tab stops")
        # The report's own case, where the system has it: lines 31 to 36 of
        # Getopt::Long, declarations with comments aligned by tabs.
        getopt = "/usr/share/perl/5.36/Getopt/Long.pm"
        if os.path.exists(getopt):
            plain = render(chromium, convert(corvane, getopt, work, "getopt-plain",
                                             ["--lines", "31:36"], 6, "s"), work)
            numbered = render(chromium, convert(corvane, getopt, work, "getopt-numbered",
                                                ["--lines", "31:36", "--line-numbers"], 6, "s"), work)
            print("Getopt::Long 31-36:", plain["hashes"], numbered["hashes"])
            check(len(set(plain["hashes"])) == 1 and plain["hashes"] == numbered["hashes"],
                  "Getopt::Long lines 31-36: the comments stay aligned with line numbers")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
