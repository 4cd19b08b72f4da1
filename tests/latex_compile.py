#!/usr/bin/env python3
"""LaTeX output compiled by TeX and read back: every example and golden
input, in UTF-8 and in Shift-JIS (where the text has a Shift-JIS form), as
--format latex fragments \\input into one document after the preamble of
`corvane stylesheet --format latex`; compiled by pdfLaTeX and LuaLaTeX
(and XeLaTeX where installed) with no error, and the text pdftotext reads back is the source's, tabs expanded
(trailing blanks aside, which a PDF does not keep). Hostile sources too:
TeX's special characters, \\input, \\write18, unbalanced braces, % and ^^;
even with shell escape allowed, nothing runs and nothing is written but the
document's own files.

    latex_compile.py CORVANE REPO

Exits with 77 (skipped) when pdflatex or pdftotext is missing.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
# The width of a character of Latin Modern Mono at 10 pt, for pdftotext's
# fixed-pitch reading.
CELL = "5.25"

HOSTILE = (
    "\\input{/etc/passwd} \\include{x} \\write18{touch CANARY}\n"
    "\\immediate\\write18{touch CANARY}\\immediate\\openout5=pwned.tex\n"
    "{ unbalanced {{ braces } } } }\n"
    "% comment ^^5cwrite18^^7btouch CANARY^^7d ^^M ^^J\n"
    "# $ & _ ~ ^ ' ` \" < > | -- --- ,, << >> !` ?`\n"
    "\\end{Verbatim}\\end{document}\n"
    "\\catcode`\\{=12 \\def\\x{\\x}\\x\n"
    "\tTab\tstops\t|\n"
)
# Every character of Latin-1 but the controls, and a few past it: each
# must read back as itself from either engine. (Not right-to-left
# scripts: pdftotext reorders them for display.)
LATIN1 = "".join(chr(c) for c in range(0xA0, 0x100))
PAST_LATIN1 = "Ā ő Ω Ж ः ก あ ア 漢 한 € ™ ← ∀ ─ 😀 𠮷 \u3000x\n"


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


def inputs(repo):
    """(language, path) of every example and golden input."""
    found = []
    for path in sorted(glob.glob(os.path.join(repo, "examples", "example.*"))):
        found.append((None, path))
    for golden in ("golden", "golden-current"):
        for path in sorted(glob.glob(os.path.join(repo, "tests", golden, "*", "*.in"))):
            instance = os.path.basename(os.path.dirname(path))
            # The HTML page's own instance is not offered: its language is.
            found.append(("HTML" if instance == "SEHTML" else instance, path))
    return found


def source_text(data):
    try:
        return data.decode("utf-8"), "utf-8"
    except UnicodeDecodeError:
        # Bytes that start no character are U+FFFD, as Corvane reads them
        # (Python's code page gives some of them private-use characters).
        text = data.decode("cp932", errors="replace")
        return re.sub("[\uf8f0-\uf8f3]", "\ufffd", text), "shift_jis"


def lines_of(text):
    lines = re.split(r"\r\n|\r|\n", text)
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def expected(text):
    # pdftotext reads the ideographic and the no-break space (which the PDF
    # holds) as blanks.
    lines = [line.expandtabs(8).replace("\u3000", " ").replace("\xa0", " ").rstrip(" ")
             for line in lines_of(text)]
    # A control character shows as U+FFFD.
    return [re.sub("[\x00-\x08\x0b-\x1f\x7f\x80-\x9f]", "\ufffd", l) for l in lines]


def main():
    corvane, repo = sys.argv[1], sys.argv[2]
    if not shutil.which("pdflatex") or not shutil.which("pdftotext"):
        print("pdflatex or pdftotext not installed: skipped")
        return SKIP
    # XeLaTeX too where it is installed (texlive-xetex; CI does not).
    engines = [e for e in ("pdflatex", "lualatex", "xelatex") if shutil.which(e)]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        cases = []  # (fragment file, expected lines, label)
        sources = inputs(repo)
        hostile = os.path.join(tmp, "hostile.pas")
        with open(hostile, "w") as f:
            f.write(HOSTILE)
        sources.append(("PASCAL", hostile))
        characters = os.path.join(tmp, "characters.ini")
        with open(characters, "w", encoding="utf-8") as f:
            f.write("\n".join(LATIN1[i:i + 16] for i in range(0, len(LATIN1), 16)) + "\n")
            f.write(PAST_LATIN1)
        sources.append(("INI", characters))
        for language, path in sources:
            data = open(path, "rb").read()
            if b"\0" in data:
                continue  # the command line refuses a NUL in any format
            text, encoding = source_text(data)
            variants = [(data, encoding)]
            other = "shift_jis" if encoding == "utf-8" else "utf-8"
            try:
                variants.append((text.encode("cp932" if other == "shift_jis" else "utf-8"), other))
            except UnicodeEncodeError:
                pass  # no Shift-JIS form
            for data, enc in variants:
                n = len(cases)
                src = os.path.join(tmp, "in%d%s" % (n, os.path.splitext(path)[1]))
                with open(src, "wb") as f:
                    f.write(data)
                frag = os.path.join(tmp, "f%d.tex" % n)
                args = [corvane, "convert", "--format", "latex", "--encoding", enc, "-o", frag]
                if language:
                    args += ["--lang", language]
                r = run(args + [src])
                if r.returncode != 0:
                    failures.append("%s (%s): convert failed: %s" % (path, enc, r.stderr.decode()))
                    continue
                cases.append((frag, expected(text), "%s (%s)" % (os.path.relpath(path, repo), enc)))

        pre = run([corvane, "stylesheet", "--format", "latex"], check=True).stdout.decode()
        # One input a page, pages tall enough for the longest: a page break
        # would read back as blank lines.
        body = ["\\documentclass{article}", pre, "\\pagestyle{empty}",
                "\\setlength\\paperheight{16000pt}\\setlength\\textheight{15800pt}",
                # and wide enough for the longest line (Verbatim does not wrap).
                "\\setlength\\paperwidth{3000pt}\\setlength\\textwidth{2900pt}",
                "\\setlength\\topmargin{-60pt}",
                "\\ifLuaTeX\\pageheight=\\paperheight\\pagewidth=\\paperwidth"
                "\\else\\pdfpageheight=\\paperheight\\pdfpagewidth=\\paperwidth\\fi",
                "\\begin{document}"]
        for i, (frag, _, _) in enumerate(cases):
            body.append("\\clearpage\\noindent\\texttt{@@CASE %d@@}\n\\input{%s}"
                        % (i, os.path.basename(frag)))
        body.append("\\noindent\\texttt{@@CASE END@@}\n\\end{document}\n")
        with open(os.path.join(tmp, "doc.tex"), "w") as f:
            f.write("\n".join(body))

        for engine in engines:
            canary = os.path.join(tmp, "CANARY")
            # Shell escape allowed on purpose: the source must not reach it.
            r = run([engine, "-shell-escape", "-interaction=nonstopmode", "-halt-on-error",
                     "doc.tex"], cwd=tmp)
            log = open(os.path.join(tmp, "doc.log"), errors="replace").read()
            errors = [l for l in log.splitlines() if l.startswith("!")]
            if r.returncode != 0 or errors:
                failures.append("%s: %s" % (engine, "; ".join(errors[:5]) or "failed"))
                continue
            if os.path.exists(canary) or os.path.exists(os.path.join(tmp, "pwned.tex")):
                failures.append("%s: the source ran a command or wrote a file" % engine)
            if "runsystem" in log:
                failures.append("%s: the log shows runsystem" % engine)
            opened = re.findall(r"\\openout\d+ = `?([^'\s]*)'?", log)
            if any(o not in ("doc.aux",) for o in opened):
                failures.append("%s: the document opened %s" % (engine, opened))
            warnings = [l for l in log.splitlines() if "Missing character" in l]
            text = run(["pdftotext", "-fixed", CELL, "-enc", "UTF-8", "doc.pdf", "-"],
                       cwd=tmp, check=True).stdout.decode("utf-8").replace("\f", "\n")
            sections = re.split(r"^( *)@@CASE (\d+|END)@@\s*$", text, flags=re.M)
            # [before, indent, id, text, indent, id, text, ...]
            read = {}
            for k in range(1, len(sections) - 2, 3):
                indent, ident, chunk = len(sections[k]), sections[k + 1], sections[k + 2]
                lines = [l[indent:].rstrip(" ") for l in chunk.split("\n")]
                while lines and lines[0] == "":
                    lines.pop(0)
                while lines and lines[-1] == "":
                    lines.pop()
                read[ident] = lines
            for i, (_, want, label) in enumerate(cases):
                trimmed = list(want)
                while trimmed and trimmed[0] == "":
                    trimmed.pop(0)
                while trimmed and trimmed[-1] == "":
                    trimmed.pop()
                got = read.get(str(i))
                if got != trimmed:
                    first = next((j for j in range(max(len(got or []), len(trimmed)))
                                  if (got or [])[j:j + 1] != trimmed[j:j + 1]), 0)
                    failures.append("%s: %s reads back otherwise at line %d:\n  got  %r\n  want %r"
                                    % (engine, label, first + 1, (got or [""])[first:first + 1],
                                       trimmed[first:first + 1]))
            print("%s: %d inputs compiled and read back%s" %
                  (engine, len(cases), "" if not warnings else
                   " (%d characters drawn as a stand-in)" % len(warnings)))
    for f in failures:
        print("FAIL:", f)
    failed = {f.split(":")[0] for f in failures}
    print("%d passed, %d failed" % (len([e for e in engines if e not in failed]),
                                    len(failed)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
