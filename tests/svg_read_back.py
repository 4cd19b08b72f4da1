#!/usr/bin/env python3
"""SVG output parsed strictly and read back: every example and golden input,
in UTF-8 and in Shift-JIS (where the text has a Shift-JIS form), and hostile
sources, converted with --format svg --full. A strict XML parser (expat)
must take every document; only the writer's elements and attributes may
appear; each line is one <text> whose characters are the source line's,
tabs expanded.

    svg_read_back.py CORVANE REPO
"""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from latex_compile import inputs, lines_of, source_text  # noqa: E402

NS = "{http://www.w3.org/2000/svg}"
ALLOWED = {
    "svg": {"width", "height", "viewBox", "font-family", "font-size", "fill",
            "{http://www.w3.org/XML/1998/namespace}space"},
    "style": set(),
    "rect": {"width", "height", "fill"},
    "text": {"x", "y"},
    "tspan": {"fill", "font-weight", "font-style", "text-decoration"},
}
HOSTILE = (
    "<script>alert(1)</script> <svg onload=alert(1)> \"' onclick=\"x\"\n"
    "</tspan></text><text onclick='x'>&amp; &#60; &lt; ]]> <![CDATA[ x ]]>\n"
    "<?xml-stylesheet href='evil.css'?> <!DOCTYPE x [<!ENTITY e 'x'>]> &e;\n"
    "\x01\x02\x1b[31m\x7f\tTab\there\n"
)


def expected(text):
    lines = [line.expandtabs(8) for line in lines_of(text)]
    return [re.sub("[\x00-\x08\x0b-\x1f\x7f\x80-\x9f]", "\ufffd", l) for l in lines]


def main():
    corvane, repo = sys.argv[1], sys.argv[2]
    failures = []
    checked = 0
    with tempfile.TemporaryDirectory() as tmp:
        sources = inputs(repo)
        for language in ("HTML", "XML", "PHP"):
            path = os.path.join(tmp, "hostile-%s.txt" % language)
            with open(path, "w") as f:
                f.write(HOSTILE)
            sources.append((language, path))
        for language, path in sources:
            data = open(path, "rb").read()
            if b"\0" in data:
                continue  # the command line refuses a NUL in any format
            text, encoding = source_text(data)
            variants = [(data, encoding)]
            try:
                variants.append((text.encode("cp932") if encoding == "utf-8"
                                 else text.encode("utf-8"),
                                 "shift_jis" if encoding == "utf-8" else "utf-8"))
            except UnicodeEncodeError:
                pass
            for data, enc in variants:
                src = os.path.join(tmp, "in" + os.path.splitext(path)[1])
                with open(src, "wb") as f:
                    f.write(data)
                args = [corvane, "convert", "--format", "svg", "--full", "--encoding", enc]
                if language:
                    args += ["--lang", language]
                r = subprocess.run(args + [src], capture_output=True)
                label = "%s (%s)" % (os.path.relpath(path, repo), enc)
                if r.returncode != 0:
                    failures.append("%s: convert failed: %s" % (label, r.stderr.decode()))
                    continue
                try:
                    root = ET.fromstring(r.stdout)
                except ET.ParseError as e:
                    failures.append("%s: not well-formed XML: %s" % (label, e))
                    continue
                styles = [e.text for e in root.iter(NS + "style")]
                if styles != ["text{white-space:pre}"]:
                    failures.append("%s: style sheet %r" % (label, styles))
                for element in root.iter():
                    tag = element.tag.replace(NS, "")
                    if tag not in ALLOWED:
                        failures.append("%s: element %s" % (label, tag))
                        continue
                    extra = set(element.attrib) - ALLOWED[tag]
                    if extra:
                        failures.append("%s: attributes %s on %s" % (label, extra, tag))
                got = ["".join(t.itertext()) for t in root.iter(NS + "text")]
                want = expected(text)
                if not want:
                    want = ["", ""]
                elif want == [""]:
                    want = ["", "", ""]
                if got != want:
                    first = next(j for j in range(max(len(got), len(want)))
                                 if got[j:j + 1] != want[j:j + 1])
                    failures.append("%s: reads back otherwise at line %d: %r, not %r"
                                    % (label, first + 1, got[first:first + 1],
                                       want[first:first + 1]))
                checked += 1
    for f in failures:
        print("FAIL:", f)
    print("%d passed, %d failed" % (checked - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
