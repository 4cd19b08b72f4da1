#!/usr/bin/env python3
"""Web safety of the HTML the command line writes.

For every offered language, random text (every byte, markup characters,
openers of strings, comments and tags, double-byte characters, all kinds of
line breaks) and the repository's real sources are converted by the real
`corvane convert`, as fragments and as documents, in both encodings. Each
output is parsed with the standard library's HTML parser and must hold only
the writer's own elements and attributes, properly nested, and its text must
be the source's text line by line.

The same inputs go through `--format ansi` too: the terminal output may hold
no control byte but tab, line feed and the escapes of its own SGR sequences
and shown control bytes, nor a C1 control as a terminal reading the encoding
takes it (in UTF-8 U+0080 to U+009F or a byte 0x80 to 0x9F outside a
character; in Shift-JIS a byte 0x80 to 0x9F, or a lead byte, outside a
double-byte character), every line ends in the terminal's defaults, and the
text on the screen is the source's.

    web_safety.py CORVANE REPO_ROOT
"""

import html.parser
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from svg_read_back import ALLOWED as SVG_ALLOWED

SEED = 20240611
RANDOM_FILES = 4  # per language
LINES = 60  # per random file

# Elements and the attributes each may carry.
ALLOWED = {
    "pre": set(),
    "code": set(),
    "b": set(),
    "i": set(),
    "u": set(),
    "strike": set(),
    "font": {"color", "size", "face"},
    "span": {"style"},
    "html": set(),
    "head": set(),
    "title": set(),
    "body": {"text", "bgcolor"},
}
DOCUMENT_ONLY = {"html", "head", "title", "body"}
COLOUR = re.compile(r"#[0-9A-F]{6}")
SPAN_STYLE = re.compile(r"background-color: #[0-9A-F]{6}")
TITLE = "<t> & \"quoted\" 'x' </title><script>"

# Pieces that open or close the languages' strings, comments, tags,
# sections and blocks, so the scanners go through their states.
PIECES = [
    b"<", b">", b"&", b'"', b"'", b"`", b"<!--", b"-->", b"<?php", b"?>", b"<?xml", b"<![CDATA[",
    b"]]>", b"<!DOCTYPE", b"<script>", b"</script>", b"<a href=\"x\">", b"</a>", b"&amp;",
    b"&lt", b"&#x41;", b"&#65;", b"&nbsp;", b"/*", b"*/", b"//", b"{", b"}", b"(*", b"*)",
    b"#", b"--", b";", b"rem ", b"[Setup]", b"=", b"${", b"$x", b"@a", b"%h", b"q{", b"qq(",
    b"s/a/b/", b"<<EOT", b"EOT", b"=pod", b"=cut", b"\\", b"begin", b"end", b"class",
    b"function", b"object", b"if", b"0x1F", b"1.5e3", b"'''", b"\"\"\"", b"\t", b" ",
    b"\x82\xa0", b"\x93\xfa", b"\xe6\x97\xa5", b"\x81", b"\xfc", b"\xff", b"\x80", b"\x7f",
]
BREAKS = [b"\n", b"\r\n", b"\r"]


def random_source(rng):
    out = bytearray()
    for _ in range(LINES):
        for _ in range(rng.randrange(0, 12)):
            if rng.random() < 0.5:
                out += rng.choice(PIECES)
            else:  # any byte but NUL and the line breaks
                out.append(rng.choice([b for b in range(1, 256) if b not in (10, 13)]))
        out += rng.choice(BREAKS)
    if rng.random() < 0.5:
        del out[-1]  # no break at the end, or CR LF cut to CR
    return bytes(out)


def source_lines(data):
    """Lines split at CR LF, LF or CR; a final break starts no line."""
    text = data.decode("latin-1")
    lines = re.split(r"\r\n|\n|\r", text)
    if lines and lines[-1] == "":
        lines.pop()
    if not lines or lines == [""]:
        lines += ["", ""]  # converted as the window converts an empty editor
    return lines


class Checker(html.parser.HTMLParser):
    """Checks the markup and gathers the text of the block's font element."""

    def __init__(self, document):
        super().__init__(convert_charrefs=True)
        self.document = document
        self.errors = []
        self.stack = []
        self.block_depth = 0
        self.blocks = 0
        self.text = []
        self.title = []

    def fail(self, what):
        if len(self.errors) < 5:
            self.errors.append(f"{what} (line {self.getpos()[0]})")

    def handle_starttag(self, tag, attrs):
        if tag not in ALLOWED or (tag in DOCUMENT_ONLY and not self.document):
            self.fail(f"foreign element <{tag}>")
        for name, value in attrs:
            if name not in ALLOWED.get(tag, set()):
                self.fail(f"foreign attribute {name} on <{tag}>")
            elif name in ("color", "text", "bgcolor") and not COLOUR.fullmatch(value or ""):
                self.fail(f"{name}={value!r}")
            elif name == "style" and not SPAN_STYLE.fullmatch(value or ""):
                self.fail(f"style={value!r}")
            elif name == "size" and value not in list("1234567"):
                self.fail(f"size={value!r}")
        self.stack.append(tag)
        if tag == "font" and any(n == "face" for n, _ in attrs):
            self.blocks += 1
            if self.block_depth:
                self.fail("a block inside the block")
            self.block_depth = len(self.stack)

    def handle_startendtag(self, tag, attrs):
        self.fail(f"self-closing <{tag}/>")

    def handle_endtag(self, tag):
        if not self.stack or self.stack[-1] != tag:
            self.fail(f"</{tag}> does not close {self.stack[-1:]}")
            return
        if len(self.stack) == self.block_depth:
            self.block_depth = 0
        self.stack.pop()

    def handle_data(self, data):
        if self.block_depth:
            self.text.append(data)
        elif self.stack and self.stack[-1] == "title":
            self.title.append(data)
        elif data.strip():
            self.fail(f"text outside the block: {data[:40]!r}")

    def handle_comment(self, data):
        self.fail(f"comment {data[:40]!r}")

    def handle_decl(self, decl):
        self.fail(f"declaration {decl[:40]!r}")

    def handle_pi(self, data):
        self.fail(f"processing instruction {data[:40]!r}")

    def unknown_decl(self, data):
        self.fail(f"declaration {data[:40]!r}")


def check(html_bytes, source, document):
    """Problems of one output, as a list of strings."""
    checker = Checker(document)
    checker.feed(html_bytes.decode("latin-1"))
    checker.close()
    problems = list(checker.errors)
    # Outside the markup every '&', '>' and '"' is written as an entity.
    bare = re.sub(r"&(amp|lt|gt|quot);", "", re.sub(r"<[^<>]*>", "", html_bytes.decode("latin-1")))
    for c in "&>\"":
        if c in bare:
            problems.append(f"bare {c} in the text")
    if checker.stack:
        problems.append(f"unclosed {checker.stack}")
    if checker.blocks != 1:
        problems.append(f"{checker.blocks} blocks")
    if document and "".join(checker.title) != TITLE:
        problems.append(f"title {''.join(checker.title)!r}")
    text = "".join(checker.text)
    if not text.endswith("\r\n"):
        problems.append("the last line has no CR LF")
    got = text.split("\r\n")[:-1]
    want = source_lines(source)
    if got != want:
        for n, (g, w) in enumerate(zip(got + [None] * len(want), want + [None] * len(got))):
            if g != w:
                problems.append(f"line {n + 1}: {g!r} != {w!r}")
                break
    return problems


SGR = re.compile(rb"\x1b\[([0-9;]*)m")
# A control byte the terminal writer shows: reverse video, caret notation
# (M- for the bytes from 0x80), reverse video off; a Shift-JIS lead byte
# from 0xE0 without its character shows as M- and the byte less 0x80.
SHOWN = re.compile(rb"\x1b\[7m(?:(M-)?\^([@-_?])|M-([`-|]))\x1b\[27m")
C1 = re.compile("[\x80-\x9f\udc80-\udc9f]")


def is_sjis_lead(c):
    return 0x81 <= c <= 0x9F or 0xE0 <= c <= 0xFC


def is_sjis_trail(c):
    return 0x40 <= c <= 0x7E or 0x80 <= c <= 0xFC


def screen_differs(screen, want, utf8):
    """Where the screen's text first differs from want, or None. In UTF-8 a
    C1 character shows like its lone byte, so the screen may lack its 0xC2."""
    i = j = 0
    while i < len(screen) and j < len(want):
        if screen[i] == want[j]:
            i += 1
            j += 1
        elif (utf8 and want[j] == 0xC2 and j + 1 < len(want) and screen[i] == want[j + 1]
              and 0x80 <= screen[i] < 0xA0):
            j += 1
        else:
            return j
    return None if (i, j) == (len(screen), len(want)) else j


def check_ansi(out, source, utf8):
    """Problems of one terminal output, as a list of strings."""
    problems = []
    screen = bytearray()
    colour_on = False
    i = 0
    while i < len(out) and len(problems) < 5:
        c = out[i]
        if c == 0x1B:
            m = SHOWN.match(out, i)
            if m:
                if m[3]:
                    screen.append(0x80 + m[3][0])
                else:
                    k = m[2][0]
                    screen.append((0x80 if m[1] else 0) | (0x7F if k == ord("?") else k - 0x40))
                i = m.end()
                continue
            m = SGR.match(out, i)
            if not m:
                problems.append(f"escape that is no SGR sequence at {i}: {out[i:i + 12]!r}")
                break
            colour_on = m[1] != b"0"
            i = m.end()
            continue
        if c == 0x0A and colour_on:
            problems.append(f"a line ends with colour or style on at {i}")
        if (c < 0x20 and c not in (0x09, 0x0A)) or c == 0x7F:
            problems.append(f"raw control byte {c:#x} at {i}")
        if not utf8 and c >= 0x80:
            # As a terminal reading Shift-JIS: a lead byte and a trail byte are
            # one character; another byte 0x80 to 0x9F is a C1 control.
            if is_sjis_lead(c) and i + 1 < len(out) and is_sjis_trail(out[i + 1]):
                screen += out[i:i + 2]
                i += 2
                continue
            if is_sjis_lead(c) or c < 0xA0:
                problems.append(f"raw C1 or lone lead byte {c:#x} at {i}")
        screen.append(c)
        i += 1
    if utf8:
        raw = SHOWN.sub(b"", SGR.sub(b"", out)).decode("utf-8", "surrogateescape")
        if C1.search(raw):
            problems.append("raw C1 control")
    want = "".join(line + "\n" for line in source_lines(source)).encode("latin-1")
    at = screen_differs(bytes(screen), want, utf8)
    if at is not None:
        problems.append(f"screen text differs at {at}: {bytes(screen[max(0, at - 10):at + 10])!r} "
                        f"!= {want[max(0, at - 10):at + 10]!r}")
    return problems


def languages(corvane):
    out = subprocess.run([corvane, "languages"], check=True, capture_output=True).stdout
    result = {}
    for row in out.decode().splitlines():
        _, _, instance, patterns = row.split("\t")[:4]
        result[instance] = patterns.split(";")[0][1:]  # "*.pas" -> ".pas"
    return result


def main():
    corvane, root = sys.argv[1], Path(sys.argv[2])
    rng = random.Random(SEED)
    exts = languages(corvane)
    failures = []
    with tempfile.TemporaryDirectory(prefix="corvane-web-") as tmp:
        src = Path(tmp) / "src"
        src.mkdir()
        sources = {}

        def add(name, data):
            if b"\0" in data:
                return  # refused, never converted (tested elsewhere)
            (src / name).write_bytes(data)
            sources[name] = data

        for instance, ext in exts.items():
            for n in range(RANDOM_FILES):
                add(f"random{n}_{instance}{ext}", random_source(rng))
        for path in sorted((root / "tests" / "golden").glob("*/*.in")):
            instance = path.parent.name
            ext = exts.get(instance, exts["HTML"])  # the HTML page's scanner: as HTML
            add(f"golden_{instance}_{path.stem}{ext}", path.read_bytes())
        for path in sorted((root / "examples").glob("example.*")):
            add(f"example_{path.name}", path.read_bytes())

        # (what, extra options, output extension, check(output, source, encoding))
        shapes = [("fragment", ["--classic"], ".htm", lambda out, data, enc: check(out, data, False)),
                  ("document", ["--classic", "--full", "--title", TITLE], ".htm",
                   lambda out, data, enc: check(out, data, True)),
                  ("ansi", ["--format", "ansi", "--syntax", "classic"], ".ansi",
                   lambda out, data, enc: check_ansi(out, data, enc == "utf-8")),
                  ("svg", ["--format", "svg", "--full", "--syntax", "classic"], ".svg",
                   lambda out, data, enc: check_svg(out))]
        runs = 0
        for encoding in ("utf-8", "shift_jis"):
            for what, options, extension, check_output in shapes:
                out = Path(tmp) / f"out-{encoding}-{what}"
                args = [corvane, "convert", "--encoding", encoding, "-j", "2", "-o", str(out)]
                # The text's own bytes: no terminal character set to turn them to.
                done = subprocess.run(args + options + [str(src)], capture_output=True,
                                      env=dict(os.environ, LC_ALL="C"))
                runs += 1
                if done.returncode != 0:
                    failures.append(f"{' '.join(args[1:] + options)}: exit {done.returncode}: "
                                    f"{done.stderr.decode(errors='replace')[:500]}")
                    continue
                for name, data in sources.items():
                    target = out / "src" / (name + extension)
                    if not target.exists():
                        failures.append(f"{encoding} {what} {name}: no output")
                        continue
                    for problem in check_output(target.read_bytes(), data, encoding):
                        failures.append(f"{encoding} {what} {name}: {problem}")
    for f in failures[:40]:
        print(f)
    print(f"{len(sources)} inputs in {len(exts)} languages, {runs} runs, "
          f"{len(failures)} problems")
    return 1 if failures else 0




def check_svg(out):
    """A picture a strict XML parser takes, of the writer's elements and
    attributes only."""
    import xml.etree.ElementTree as ET
    try:
        root = ET.fromstring(out)
    except ET.ParseError as e:
        return [f"svg: not well-formed: {e}"]
    problems = []
    for element in root.iter():
        tag = element.tag.replace("{http://www.w3.org/2000/svg}", "")
        if tag not in SVG_ALLOWED:
            problems.append(f"svg: element {tag}")
        elif set(element.attrib) - SVG_ALLOWED[tag]:
            problems.append(f"svg: attributes {set(element.attrib) - SVG_ALLOWED[tag]}")
    return problems


if __name__ == "__main__":
    sys.exit(main())
