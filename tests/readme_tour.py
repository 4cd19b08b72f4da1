#!/usr/bin/env python3
"""The README's command-line tour, run the way a reader pastes it.

The README's fenced code blocks whose info string is `sh` are the tour:
commands meant to be pasted in order, in the repository's folder, after
./scripts/demo has built build-release. Every other block (`console` for
commands that install, build or take long, `text` for usage lines) is left
alone.

The blocks run one after another in a single bash, as one terminal session
would, with -eu and pipefail so that a command failing anywhere, in a
pipeline too, ends the run; each block must also parse as POSIX sh. They run
in a scratch copy of the repository whose `build-release` is the folder of
the corvane under test, so what the tour writes stays in the copy and goes
with it. The manual page is shown through `cat` instead of a pager. The
first failing command ends the run, and the report names its block by
README line, with the block and what it printed.

    readme_tour.py CORVANE REPO_ROOT
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

TOUR = "sh"
MARK = "@@readme-tour-block@@"
FENCE = re.compile(r"^( *)(`{3,}|~{3,})(.*)$")


class Block:
    def __init__(self, line, info, text):
        self.line = line  # README line of the opening fence
        self.info = info
        self.text = text

    def commands(self):
        """Command lines: not blank, not a comment, not a continuation."""
        count = 0
        continued = False
        for line in self.text.splitlines():
            stripped = line.strip()
            if not continued and stripped and not stripped.startswith("#"):
                count += 1
            continued = stripped.endswith("\\")
        return count

    def shown(self):
        return "\n".join("    " + line for line in self.text.splitlines())


def fenced_blocks(readme):
    """Every fenced code block: a run of three or more backticks or tildes
    opens it, with an info string whose first word names its kind, and a run
    of the same character at least as long closes it."""
    blocks = []
    lines = readme.splitlines()
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m or (m.group(2)[0] == "`" and "`" in m.group(3)):
            i += 1
            continue
        indent, fence, info = len(m.group(1)), m.group(2), m.group(3).split()
        start = i
        body = []
        i += 1
        while i < len(lines):
            close = FENCE.match(lines[i])
            if (close and close.group(2)[0] == fence[0] and len(close.group(2)) >= len(fence)
                    and not close.group(3).strip()):
                break
            line = lines[i]
            body.append(line[min(indent, len(line) - len(line.lstrip(" "))):])
            i += 1
        else:
            raise SystemExit(f"README.md line {start + 1}: the code block is never closed")
        blocks.append(Block(start + 1, info[0] if info else "", "\n".join(body) + "\n"))
        i += 1
    return blocks


def scratch_copy(repo, dest):
    """The repository as a fresh clone has it: no history, no build trees,
    no outputs of earlier runs."""

    def leave_out(folder, names):
        if Path(folder) != repo:
            return []
        return [n for n in names
                if n in (".git", "out") or n.startswith("build")
                or (repo / n / "CMakeCache.txt").exists()]

    shutil.copytree(repo, dest, symlinks=True, ignore=leave_out)


def man_stand_in(folder):
    """Without man-db, a `man` that only checks each named file is a manual
    page, so the rest of the tour still runs."""
    folder.mkdir()
    man = folder / "man"
    man.write_text(
        "#!/bin/sh\n"
        "for page; do\n"
        "  grep -q '^\\.TH ' \"$page\" || { echo \"man: $page: no manual page\" >&2; exit 16; }\n"
        "done\n")
    man.chmod(0o755)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    corvane = Path(sys.argv[1]).resolve()
    repo = Path(sys.argv[2]).resolve()
    blocks = fenced_blocks((repo / "README.md").read_text(encoding="utf-8"))
    tour = [b for b in blocks if b.info == TOUR]
    if not tour:
        print(f"README.md holds no ```{TOUR} block: the tour is gone or its marking changed")
        return 1

    for b in tour:
        if b.text.rstrip().endswith("\\"):
            problem = "its last line goes on past the block"
        else:
            check = subprocess.run(["sh", "-n", "-c", b.text], capture_output=True, text=True)
            problem = (check.stderr.rstrip() or "sh -n refuses it") if check.returncode else ""
        if problem:
            print(f"README.md line {b.line}: the block is not valid sh:\n{b.shown()}\n{problem}")
            return 1

    env = dict(os.environ, MANPAGER="cat", PAGER="cat")
    with tempfile.TemporaryDirectory(prefix="corvane-readme-") as tmp:
        work = Path(tmp) / "corvane"
        scratch_copy(repo, work)
        (work / "build-release").symlink_to(corvane.parent, target_is_directory=True)
        if not shutil.which("man"):
            stand_in = Path(tmp) / "stand-in"
            man_stand_in(stand_in)
            env["PATH"] = env.get("PATH", "/usr/bin:/bin") + os.pathsep + str(stand_in)
            print("man is not installed (scripts/install-deps installs man-db): "
                  "the manual page is only checked to be one")
        script = "".join(f"printf '%s\\n' '{MARK}{n}'\n{b.text}" for n, b in enumerate(tour))
        try:
            run = subprocess.run(["bash", "-euo", "pipefail", "-c", script], cwd=work, env=env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, timeout=100)
        except subprocess.TimeoutExpired:
            print("the tour did not end within 100 s (a command waiting for input?)")
            return 1
        output = run.stdout.decode("utf-8", "replace")

    # Each block's output follows its mark; the last mark is the block that
    # was running when the shell ended.
    pieces = re.split(f"^{re.escape(MARK)}(\\d+)\n", output, flags=re.M)
    ran = {int(n): text for n, text in zip(pieces[1::2], pieces[2::2])}
    if run.returncode != 0:
        n = max(ran) if ran else 0
        b = tour[n]
        print(f"README.md line {b.line}: a command of this block failed "
              f"(exit status {run.returncode}):\n{b.shown()}\nwhat it printed:")
        print("\n".join("    " + line for line in ran.get(n, output).splitlines()))
        return 1
    if len(ran) != len(tour):
        print(f"only {len(ran)} of the {len(tour)} blocks ran: a block ended the shell early")
        return 1
    commands = sum(b.commands() for b in tour)
    print(f"README tour: {len(tour)} blocks, {commands} commands ran "
          f"(lines {', '.join(str(b.line) for b in tour)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
