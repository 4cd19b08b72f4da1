#!/usr/bin/env python3
"""The html5 format read by a conforming HTML parser.

The example file of every language, the golden inputs and random text full
of markup characters and stray bytes (web_safety.py's) are converted by the
real `corvane convert --format html5`, in both encodings, as fragments and
as documents, with classes and with style attributes, with and without line
numbers. Each output is parsed by html5lib in strict mode (any parse error
fails), a document with the encoding its <meta charset> names; the parsed
tree must hold only the writer's elements and attributes, and the text of
the block (line numbers left out) must read back as the source's text.

    html5_conformance.py CORVANE REPO_ROOT
"""

import random
import re
import subprocess
import sys
import tempfile
from pathlib import Path

import html5lib

sys.path.insert(0, str(Path(__file__).resolve().parent))
from web_safety import SEED, languages, random_source  # noqa: E402

RANDOM_FILES = 2  # per language
ELEMENTS = {"html", "head", "meta", "title", "style", "body", "pre", "code", "span"}
ATTRIBUTES = {"class", "style", "charset", "lang", "aria-hidden", "id"}
CLASS = re.compile(r"(corvane|cv-[a-z0-9]+(-[a-z0-9]+)*)( cv-[a-z0-9]+(-[a-z0-9]+)*)*")
LINE_ID = re.compile(r"L[1-9][0-9]*")
STYLE = re.compile(r"[a-z-]+:[^;\"<>]+(;[a-z-]+:[^;\"<>]+)*")
TITLE = "<t> & \"quoted\" 'x' </title><script>"
# What a reader must not get raw: C0 controls but tab and line feed, DEL,
# C1 controls and noncharacters; the writer gives U+FFFD instead.
REFUSED = re.compile("[\x00-\x08\x0b-\x1f\x7f-\x9f\ufdd0-\ufdef\ufffe\uffff"
                     "\U0001fffe\U0001ffff\U0002fffe\U0002ffff\U0003fffe\U0003ffff"
                     "\U0004fffe\U0004ffff\U0005fffe\U0005ffff\U0006fffe\U0006ffff"
                     "\U0007fffe\U0007ffff\U0008fffe\U0008ffff\U0009fffe\U0009ffff"
                     "\U000afffe\U000affff\U000bfffe\U000bffff\U000cfffe\U000cffff"
                     "\U000dfffe\U000dffff\U000efffe\U000effff\U000ffffe\U000fffff"
                     "\U0010fffe\U0010ffff]")


# Shift_JIS as a browser reads it: a lead byte (0x81 to 0x9F, 0xE0 to 0xFC)
# takes the next byte with it unless that is an ASCII byte it cannot pair
# with; pairs are looked up as Windows-31J, 0xF0 to 0xF9 leads are private
# use. Python's shift_jis codec stops at 0xEF and splits characters a
# browser keeps whole. (A lone 0x80, which a browser reads as U+0080, is
# read as U+FFFD here, as Python's codec reads it.)
def decode(data, encoding):
    if encoding != "shift_jis":
        return data.decode(encoding, "replace")
    out = []
    i, n = 0, len(data)
    while i < n:
        c = data[i]
        if c < 0x80:
            out.append(chr(c))
            i += 1
        elif 0xA1 <= c <= 0xDF:
            out.append(chr(0xFF61 + c - 0xA1))
            i += 1
        elif (0x81 <= c <= 0x9F or 0xE0 <= c <= 0xFC) and i + 1 < n:
            t = data[i + 1]
            char = None
            if 0x40 <= t <= 0x7E or 0x80 <= t <= 0xFC:
                if 0xF0 <= c <= 0xF9:
                    char = chr(0xE000 + (c - 0xF0) * 188 + t - (0x40 if t < 0x7F else 0x41))
                else:
                    try:
                        char = data[i:i + 2].decode("cp932")
                    except UnicodeDecodeError:
                        pass
            out.append(char or "\ufffd")
            i += 1 if char is None and t < 0x80 else 2
        else:
            out.append("\ufffd")
            i += 1
    return "".join(out)


def expected_text(data, encoding):
    """The source's text as a reader of the output sees it."""
    lines = re.split(rb"\r\n|\n|\r", data)
    if lines and lines[-1] == b"":
        lines.pop()
    if not lines or lines == [b""]:
        lines += [b"", b""]  # converted as the window converts an empty editor
    text = decode(b"".join(line + b"\n" for line in lines), encoding)
    return REFUSED.sub("\ufffd", text)


def block_text(element, out):
    """The text of element, without the subtrees hidden from readers."""
    if element.get("aria-hidden") == "true":
        return
    out.append(element.text or "")
    for child in element:
        block_text(child, out)
        out.append(child.tail or "")


def check(output, source, encoding, document):
    """Problems of one output, as a list of strings."""
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    try:
        if document:
            tree = parser.parse(output)
            named = parser.tokenizer.stream.charEncoding[0].name
            if named != encoding:
                return [f"read as {named}"]
            if encoding == "shift_jis":
                tree = parser.parse(decode(output, encoding))
        else:
            tree = parser.parseFragment(decode(output, encoding), container="div")
    except html5lib.html5parser.ParseError as e:
        return [f"parse error: {e}"]
    problems = []
    blocks = []
    ids = set()
    for element in tree.iter():
        if element is tree and not document:
            continue  # the fragment's container
        tag = element.tag
        if tag not in ELEMENTS:
            problems.append(f"foreign element <{tag}>")
        for name, value in element.attrib.items():
            if name not in ATTRIBUTES:
                problems.append(f"foreign attribute {name} on <{tag}>")
            elif name == "class" and not CLASS.fullmatch(value):
                problems.append(f"class={value!r}")
            elif name == "style" and not STYLE.fullmatch(value):
                problems.append(f"style={value!r}")
            elif name == "id":
                if not LINE_ID.fullmatch(value) or value in ids:
                    problems.append(f"id={value!r}")
                ids.add(value)
        if tag == "code":
            blocks.append(element)
        if tag == "title" and element.text != TITLE:
            problems.append(f"title {element.text!r}")
    if len(blocks) != 1:
        return problems + [f"{len(blocks)} blocks"]
    got = []
    block_text(blocks[0], got)
    got = "".join(got)
    want = expected_text(source, encoding)
    if got != want:
        g, w = got.split("\n"), want.split("\n")
        for n, (a, b) in enumerate(zip(g + [None] * len(w), w + [None] * len(g))):
            if a != b:
                problems.append(f"line {n + 1}: {a!r} != {b!r}")
                break
    return problems


def main():
    corvane, root = sys.argv[1], Path(sys.argv[2])
    rng = random.Random(SEED + 5)
    exts = languages(corvane)
    failures = []
    with tempfile.TemporaryDirectory(prefix="corvane-html5-") as tmp:
        src = Path(tmp) / "src"
        src.mkdir()
        sources = {}

        def add(name, data):
            if b"\0" not in data:  # refused, never converted (tested elsewhere)
                (src / name).write_bytes(data)
                sources[name] = data

        examples = sorted((root / "examples").glob("example.*"))
        for path in examples:
            add(f"example_{path.name}", path.read_bytes())
        for path in sorted((root / "tests" / "golden").glob("*/*.in")):
            ext = exts.get(path.parent.name, exts["HTML"])
            add(f"golden_{path.parent.name}_{path.stem}{ext}", path.read_bytes())
        for instance, ext in exts.items():
            for n in range(RANDOM_FILES):
                add(f"random{n}_{instance}{ext}", random_source(rng))

        runs = 0
        for encoding in ("utf-8", "shift_jis"):
            for document in (False, True):
                for shape in ([], ["--inline-styles"], ["--line-numbers"],
                              ["--inline-styles", "--line-numbers", "--tab-width", "4",
                               "--highlight-lines", "2:3,5"]):
                    out = Path(tmp) / f"out{runs}"
                    args = [corvane, "convert", "--format", "html5", "--syntax", "classic",
                            "--encoding", encoding, "-j", "2", "-o", str(out)] + shape
                    if document:
                        args += ["--full", "--title", TITLE]
                    else:
                        args += ["--fragment"]
                    done = subprocess.run(args + [str(src)], capture_output=True)
                    runs += 1
                    what = " ".join([encoding, "document" if document else "fragment"] + shape)
                    if done.returncode != 0:
                        failures.append(f"{what}: exit {done.returncode}: "
                                        f"{done.stderr.decode(errors='replace')[:500]}")
                        continue
                    for name, data in sources.items():
                        target = out / "src" / (name + ".html")
                        if not target.exists():
                            failures.append(f"{what} {name}: no output")
                            continue
                        for problem in check(target.read_bytes(), data, encoding, document):
                            failures.append(f"{what} {name}: {problem}")
    for f in failures[:40]:
        print(f)
    print(f"{len(sources)} inputs ({len(examples)} examples) in {len(exts)} languages, "
          f"{runs} runs, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
