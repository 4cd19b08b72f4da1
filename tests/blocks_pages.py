#!/usr/bin/env python3
"""`corvane blocks` on pages as pandoc writes them (coloured by pandoc and
not), and on folders, links and read-only pages: outside the <pre> blocks
and the one stylesheet added, every byte stays; each block's text reads the
same; a block in an unknown language is named and left; a second run
writes nothing; and in headless Chromium the spans show the theme's
colours, inline even where the page's own rules set them inline-block.

    blocks_pages.py CORVANE PANDOC [CHROMIUM]
Exit 77 (skipped) when pandoc is missing.
"""
import html
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile

from headless_page import page_result

MARKDOWN = """# Notes

Some C++:

```cpp
#include <vector>
int main() { return 1 < 2 && 3 > 2; } // "quoted" & 'single'
```

Pascal:

```pascal
begin
	WriteLn('tab before');
end.
```

```perl
my $x = "<b>not bold</b>";
```

```java
class A { String s = "&amp;"; }
```

```js
const re = /<\\/script>/;
```

```xml
<?xml version="1.0"?><a b="c">&amp;</a>
```

```mermaid
graph TD; A-->B;
```

<pre><code class="language-mermaid">graph LR; B-->C;</code></pre>

```
no language at all
```

Inline `code` stays.
"""

PRE = re.compile(r"<pre\b[^>]*>.*?</pre>", re.S)
STYLE = re.compile(r"<style data-corvane>\n.*?</style>\n", re.S)


class Text(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts = []

    def handle_data(self, data):
        self.parts.append(data)


def text_of(markup):
    p = Text()
    p.feed(markup)
    p.close()
    return "".join(p.parts)


def run(corvane, *args):
    return subprocess.run([corvane, "blocks", *args], capture_output=True, text=True, timeout=120)


def check_page(before, after, failures, what):
    outside_before = PRE.sub("<pre/>", before)
    outside_after = PRE.sub("<pre/>", STYLE.sub("", after, count=1))
    if outside_before != outside_after:
        failures.append(what + ": bytes outside the blocks changed")
    old, new = PRE.findall(before), PRE.findall(after)
    if len(old) != len(new):
        failures.append(what + ": %d blocks became %d" % (len(old), len(new)))
    for a, b in zip(old, new):
        if text_of(a) != text_of(b):
            failures.append(what + ": a block's text changed: %r -> %r" % (text_of(a), text_of(b)))
    if after.count("<style data-corvane>") != 1:
        failures.append(what + ": not one stylesheet")


def render(chromium, page, work):
    probe = page + ".probe.html"
    with open(page, encoding="utf-8") as f:
        text = f.read()
    script = """<script>
const out = {};
for (const cls of ["cv-reserved-word", "cv-string", "cv-comment"]) {
  const e = document.querySelector("pre.corvane ." + cls);
  if (e) { const s = getComputedStyle(e); out[cls] = [s.color, s.display]; }
}
document.body.setAttribute("data-result", JSON.stringify(out));
</script>"""
    with open(probe, "w", encoding="utf-8") as f:
        f.write(text.replace("</body>", script + "</body>"))
    return page_result(chromium, probe, work, flags=["--blink-settings=preferredColorScheme=1"])


def main():
    corvane, pandoc = sys.argv[1], sys.argv[2]
    chromium = sys.argv[3] if len(sys.argv) > 3 else ""
    if not pandoc or not shutil.which(pandoc):
        print("pandoc not installed: skipped")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as work:
        md = os.path.join(work, "notes.md")
        with open(md, "w", encoding="utf-8") as f:
            f.write(MARKDOWN)
        pages = {}
        for name, extra in (("coloured.html", []), ("plain.html", ["--no-highlight"])):
            path = os.path.join(work, name)
            subprocess.run([pandoc, "-s", "--metadata", "title=Notes", *extra, md, "-o", path],
                           check=True, capture_output=True)
            with open(path, encoding="utf-8") as f:
                pages[name] = f.read()
            r = run(corvane, path)
            if r.returncode != 0:
                failures.append("%s: exit %d: %s" % (name, r.returncode, r.stderr))
            if '"mermaid"' not in r.stderr:
                failures.append(name + ": the unknown language is not named: " + r.stderr)
            with open(path, encoding="utf-8") as f:
                after = f.read()
            check_page(pages[name], after, failures, name)
            if after.count('class="corvane"') + after.count(" corvane\"") != 6:
                failures.append(name + ": not the six known blocks coloured")
            # A second run leaves the file as it is, not even rewritten.
            st = os.stat(path)
            r = run(corvane, path)
            st2 = os.stat(path)
            if r.returncode != 0 or (st.st_ino, st.st_mtime_ns) != (st2.st_ino, st2.st_mtime_ns):
                failures.append(name + ": a second run rewrote the page")
            if chromium:
                got = render(chromium, path, work)
                # The default light theme's keyword colour, #8C1D4A.
                if got.get("cv-reserved-word", [None])[0] != "rgb(140, 29, 74)":
                    failures.append(name + ": keyword colour %r" % got)
                if any(v[1] != "inline" for v in got.values()):
                    failures.append(name + ": spans not inline: %r" % got)

        # A folder: pages below it, hidden ones left out; a link not followed;
        # a read-only page not replaced.
        site = os.path.join(work, "site")
        os.makedirs(os.path.join(site, "sub"))
        os.makedirs(os.path.join(site, ".hidden"))
        for rel in ("a.html", "sub/b.htm", ".hidden/c.html", "notes.txt"):
            with open(os.path.join(site, rel), "w", encoding="utf-8") as f:
                f.write(pages["plain.html"])
        os.symlink(os.path.join(site, "a.html"), os.path.join(site, "link.html"))
        r = run(corvane, site)
        for rel, changed in (("a.html", True), ("sub/b.htm", True), (".hidden/c.html", False),
                             ("notes.txt", False)):
            with open(os.path.join(site, rel), encoding="utf-8") as f:
                if (f.read() != pages["plain.html"]) != changed:
                    failures.append("folder: %s %s" % (rel, "unchanged" if changed else "changed"))
        if not os.path.islink(os.path.join(site, "link.html")) or "symbolic link" not in r.stderr:
            failures.append("folder: the link was not left and named: " + r.stderr)

        ro = os.path.join(work, "ro.html")
        with open(ro, "w", encoding="utf-8") as f:
            f.write(pages["plain.html"])
        os.chmod(ro, 0o444)
        r = run(corvane, ro)
        with open(ro, encoding="utf-8") as f:
            if r.returncode != 1 or f.read() != pages["plain.html"]:
                failures.append("read-only: exit %d, page replaced" % r.returncode)

        # --dry-run says, writes nothing.
        dry = os.path.join(work, "dry.html")
        with open(dry, "w", encoding="utf-8") as f:
            f.write(pages["plain.html"])
        r = run(corvane, "--dry-run", dry)
        with open(dry, encoding="utf-8") as f:
            if f.read() != pages["plain.html"] or "1 to change" not in r.stderr:
                failures.append("dry run: " + r.stderr)

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
