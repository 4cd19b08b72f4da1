#!/usr/bin/env python3
"""RTF read back by a word processor: sources of several languages, in UTF-8
and in Shift-JIS, converted with --format rtf and then to plain text by
LibreOffice (headless, with a profile of its own). The text must be the
source's, character for character (line endings aside).

    rtf_round_trip.py CORVANE REPO [SOFFICE]

Exits with 77 (skipped) when LibreOffice is not installed.
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

# Made-up lines with everything RTF escapes or encodes: its own special
# characters, tabs, Japanese (a trail byte that is a backslash in Shift-JIS
# included: 表), half-width katakana, full-width forms.
SAMPLE = (
    "{ 表示 } := '\\\\n'; // ｶﾀｶﾅ\n"
    "\tif (a\t< b) { x = \"{}\\\\\"; }\n"
    "日本語のコメント　全角スペース\n"
    "\n"
    "end.  \n"
)
# Characters Shift-JIS lacks: accents, Greek, Cyrillic, emoji (a surrogate
# pair in RTF).
SAMPLE_UTF8_ONLY = "x := 'café Ωμέγα Кириллица 😀 𠮷';\n"


def normalised(text):
    text = text.replace("\r\n", "\n").replace("\r", "\n")
    if text.startswith("\ufeff"):
        text = text[1:]
    # A document is paragraphs; a final line end is not one of them.
    return text.rstrip("\n")


def sjis_lines(path):
    """The lines of a golden Shift-JIS input that are valid Shift-JIS (the
    files hold broken bytes on purpose, which no reader gives back)."""
    out = []
    with open(path, "rb") as f:
        for raw in f.read().split(b"\n"):
            try:
                line = raw.decode("cp932").removesuffix("\r")
            except UnicodeDecodeError:
                continue
            # Control characters, and the single bytes 0x80, 0xA0 and
            # 0xFD-0xFF, which Python's code page gives characters of their
            # own while the converter's takes them as not characters.
            if any((ord(c) < 32 and c != "\t") or 0x7F <= ord(c) < 0xA0 or
                   0xE000 <= ord(c) < 0xF900 for c in line):
                continue
            out.append(line)
    return "\n".join(out) + "\n"


def main():
    corvane, repo = sys.argv[1], sys.argv[2]
    soffice = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] else shutil.which("soffice")
    if not soffice or not os.path.exists(soffice):
        print("SKIPPED: LibreOffice (soffice) is not installed; "
              "install libreoffice-writer-nogui to run the RTF round trip")
        return SKIP

    with tempfile.TemporaryDirectory() as work:
        # (name, source text, bytes written, corvane arguments)
        cases = []

        def add(name, text, encoding, args):
            data = text.encode("cp932" if encoding == "shift_jis" else "utf-8")
            cases.append((name, text, data, ["--encoding", encoding] + args))

        for path in sorted(glob.glob(os.path.join(repo, "examples", "*.*"))):
            with open(path, encoding="utf-8") as f:
                text = f.read()
            ext = os.path.splitext(path)[1]
            add("example-utf8" + ext, text, "utf-8", [])
            add("example-sjis" + ext, text, "shift_jis", [])
        for path in sorted(glob.glob(os.path.join(repo, "tests", "golden", "*", "*sjis*.in"))):
            lang = os.path.basename(os.path.dirname(path))
            text = sjis_lines(path)
            add(f"golden-{lang}-sjis", text, "shift_jis", ["--lang", lang])
            add(f"golden-{lang}-utf8", text, "utf-8", ["--lang", lang])
        for lang in ("PASCAL", "CPP"):
            add(f"sample-{lang}-sjis", SAMPLE, "shift_jis", ["--lang", lang])
            add(f"sample-{lang}-utf8", SAMPLE + SAMPLE_UTF8_ONLY, "utf-8", ["--lang", lang])

        rtfs = os.path.join(work, "rtf")
        os.mkdir(rtfs)
        for name, _, data, args in cases:
            src = os.path.join(work, name)
            with open(src, "wb") as f:
                f.write(data)
            out = os.path.join(rtfs, name.replace(".", "_") + ".rtf")
            subprocess.run([corvane, "convert", "--format", "rtf", *args, src, "-o", out],
                           check=True)
            with open(out, "rb") as f:
                rtf = f.read()
            if any(b >= 0x80 for b in rtf):
                print(f"FAIL: {name}: the RTF holds bytes past ASCII")
                return 1

        texts = os.path.join(work, "txt")
        profile = "file://" + os.path.join(work, "profile")
        rtf_files = sorted(glob.glob(os.path.join(rtfs, "*.rtf")))
        run = subprocess.run(
            [soffice, f"-env:UserInstallation={profile}", "--headless", "--norestore",
             "--convert-to", "txt:Text", "--outdir", texts, *rtf_files],
            capture_output=True, text=True, timeout=600)
        failures = []
        for name, text, _, _ in cases:
            txt = os.path.join(texts, name.replace(".", "_") + ".txt")
            if not os.path.exists(txt):
                failures.append(f"{name}: LibreOffice wrote no text\n{run.stdout}{run.stderr}")
                continue
            with open(txt, encoding="utf-8") as f:
                got = normalised(f.read())
            want = normalised(text)
            if got == want:
                print(f"{name}: same text ({len(want)} characters)")
                continue
            got_lines, want_lines = got.split("\n"), want.split("\n")
            for i in range(max(len(got_lines), len(want_lines))):
                g = got_lines[i] if i < len(got_lines) else None
                w = want_lines[i] if i < len(want_lines) else None
                if g != w:
                    failures.append(f"{name}: line {i + 1} reads {g!r}, the source has {w!r}")
                    break
    for f in failures:
        print("FAIL:", f)
    print(f"{len(cases) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
