#!/usr/bin/env python3
"""The terminal format in a real terminal: tmux runs `corvane convert
--format ansi` on the Pascal example in a detached pane of known size, and
`tmux capture-pane -e` reads the screen back with its colours. The text
without its SGR sequences must be the example's first lines, and the
colours tmux took for a few tokens must be the ones configured: a comment
colour set through --settings-dir, in 24-bit and 256 colours, the default
bold keywords, and nothing for plain identifiers. A themed conversion in 16
colours on a dark terminal shows every coloured token readably on black.
Without --format the same file, taller than the pane, shows in colour
through less -R.

    ansi_terminal.py CORVANE REPO_ROOT

Skipped (exit status 77) when tmux is not installed.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 100, 40
LINES = 30  # of the example, fewer than the pane's rows: nothing scrolls
DONE = "@@converted@@"
SGR = re.compile(r"\x1b\[([0-9;]*)m")
# Escape sequences that would clear the screen, move the cursor, set the
# window title and ring the bell, and what the screen must show for them.
HOSTILE = (b"a := 1; { \x1b[2J\x1b[H cleared? }\n"
           b"b := '\x1b]2;owned\x07';\n"
           b"c\x1b[1A\x1b[2Kd\x7f\n")
HOSTILE_SHOWN = ["a := 1; { ^[[2J^[[H cleared? }",
                 "b := '^[]2;owned^G';",
                 "c^[[1A^[[2Kd^?"]
# The comment colour the settings give: #C04000 (as TColor, 0x00BBGGRR).
COMMENT_RGB = (0xC0, 0x40, 0x00)
# The 16 colours as the writer takes them (xterm's values), by SGR code.
XTERM16 = [(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205),
           (0, 205, 205), (229, 229, 229), (127, 127, 127), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (92, 92, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
# The themed case's least contrast on black and fewest different text
# colours: with a theme the 16 colours keep 4.5:1 and the theme's colours
# apart (the classic reduction showed its pink, orange and blue all as 37).
THEMED_MIN_CONTRAST = 4.5
THEMED_MIN_COLOURS = 5


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def capture(tmux, target):
    out = subprocess.run(tmux + ["capture-pane", "-e", "-p", "-t", target],
                         check=True, capture_output=True, text=True).stdout
    return out.split("\n")


def run_in_pane(tmux, corvane, args, source, env, title=None):
    """Runs the conversion in a fresh window; returns its screen lines (and
    puts the pane's title into title, a list, when given)."""
    command = "%s convert --format ansi %s %s | head -n %d; echo %s; sleep 600" % (
        corvane, args, source, LINES, DONE)
    name = "w%d" % time.monotonic_ns()
    subprocess.run(tmux + ["new-window", "-d", "-n", name, "sh", "-c", command],
                   check=True, env=env)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        screen = capture(tmux, name)
        if any(DONE in line for line in screen):
            if title is not None:
                title.append(subprocess.run(
                    tmux + ["display-message", "-p", "-t", name, "#{pane_title}"],
                    check=True, capture_output=True, text=True).stdout.strip())
            subprocess.run(tmux + ["kill-window", "-t", name], check=True)
            return screen[:screen.index(next(l for l in screen if DONE in l))]
        time.sleep(0.1)
    fail("the conversion did not finish in the pane: %r" % capture(tmux, name))


def paged_in_pane(tmux, corvane, source, env):
    """Runs `corvane convert SOURCE` (no --format, no pipe) in a fresh
    window: on a terminal it shows colours through less -R when taller than
    the screen. Returns the screen while less shows it, then quits less."""
    name = "p%d" % time.monotonic_ns()
    command = "%s convert %s; echo %s; sleep 600" % (corvane, source, DONE)
    subprocess.run(tmux + ["new-window", "-d", "-n", name, "sh", "-c", command],
                   check=True, env=env)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        screen = capture(tmux, name)
        filled = [l for l in screen if l.strip()]
        if filled and SGR.sub("", filled[-1]).strip() == ":":
            subprocess.run(tmux + ["send-keys", "-t", name, "q"], check=True)
            while time.monotonic() < deadline:
                if any(DONE in line for line in capture(tmux, name)):
                    subprocess.run(tmux + ["kill-window", "-t", name], check=True)
                    return screen
                time.sleep(0.1)
            fail("corvane did not end after less was quit: %r" % capture(tmux, name))
        if any(DONE in line for line in screen):
            fail("the output was not paged: %r" % screen)
        time.sleep(0.1)
    fail("less did not show the output: %r" % capture(tmux, name))


def apply_sgr(state, params):
    """Folds one SGR sequence into the state, as a terminal does."""
    codes = [int(c) if c else 0 for c in params.split(";")]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            state.clear()
        elif c in STYLES:
            state[STYLES[c]] = True
        elif c in STYLES_OFF:
            for name in STYLES_OFF[c]:
                state.pop(name, None)
        elif c in (38, 48):
            key = "fg" if c == 38 else "bg"
            n = 5 if codes[i + 1] == 2 else 3
            state[key] = ";".join(str(x) for x in codes[i:i + n])
            i += n - 1
        elif c in (39, 49):
            state.pop("fg" if c == 39 else "bg", None)
        elif 30 <= c <= 37 or 90 <= c <= 97:
            state["fg"] = str(c)
        elif 40 <= c <= 47 or 100 <= c <= 107:
            state["bg"] = str(c)
        i += 1


STYLES = {1: "bold", 3: "italic", 4: "underline", 9: "strike"}
STYLES_OFF = {22: ["bold"], 23: ["italic"], 24: ["underline"], 29: ["strike"]}


def attributes_of(line, text):
    """The attributes in force where text starts on the captured line."""
    state, pos = {}, 0
    for m in list(SGR.finditer(line)) + [None]:
        piece = line[pos:m.start() if m else len(line)]
        if text in piece:
            return dict(state)
        if m is None:
            break
        apply_sgr(state, m.group(1))
        pos = m.end()
    fail("%r not found on the captured line %r" % (text, line))


def contrast_on_black(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return (0.2126 * r + 0.7152 * g + 0.0722 * b + 0.05) / 0.05


def check_themed(screen):
    """Every text colour on the screen is one of the 16, readable on black."""
    state, seen = {}, set()
    for line in screen:
        state.clear()
        for m in SGR.finditer(line):
            apply_sgr(state, m.group(1))
            if "fg" not in state:
                continue
            code = int(state["fg"].split(";")[0])
            if not (30 <= code <= 37 or 90 <= code <= 97):
                fail("themed: a text colour %r outside the 16 (line %r)" % (state["fg"], line))
            rgb = XTERM16[code - 30 if code < 90 else code - 82]
            if contrast_on_black(rgb) < THEMED_MIN_CONTRAST:
                fail("themed: colour %d has %.2f:1 on black (line %r)" % (
                    code, contrast_on_black(rgb), line))
            seen.add(code)
    if len(seen) < THEMED_MIN_COLOURS:
        fail("themed: only the text colours %r on the screen" % sorted(seen))
    return sorted(seen)


def main():
    corvane, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if shutil.which("tmux") is None:
        print("SKIP: tmux is not installed (scripts/install-deps installs it)")
        return 77
    source = os.path.join(root, "examples", "example.pas")
    with open(source, encoding="utf-8") as f:
        expected = f.read().split("\n")[:LINES]

    with tempfile.TemporaryDirectory() as tmp:
        settings = os.path.join(tmp, "Settings")
        os.makedirs(settings)
        r, g, b = COMMENT_RGB
        with open(os.path.join(settings, "PASCAL.ini"), "w") as f:
            f.write("[Comment]\nForeground=%d\nStyle=2\n" % (r | g << 8 | b << 16))
        conf = os.path.join(tmp, "tmux.conf")
        with open(conf, "w") as f:
            f.write("set -g default-terminal xterm-256color\nset -g history-limit 0\n")
        env = {k: v for k, v in os.environ.items() if not k.startswith("TMUX")}
        env.update(TERM="xterm-256color", COLORTERM="truecolor")
        env.pop("COLORFGBG", None)
        tmux = ["tmux", "-S", os.path.join(tmp, "socket"), "-f", conf]
        subprocess.run(tmux + ["new-session", "-d", "-s", "ansi", "-x", str(WIDTH), "-y",
                               str(HEIGHT), "sleep", "600"], check=True, env=env)
        hostile = os.path.join(tmp, "hostile.pas")
        with open(hostile, "wb") as f:
            f.write(HOSTILE)
        try:
            # The colours configured in the settings: the classic look.
            base = "--theme classic --settings-dir %s --background light" % tmp
            screens = {
                "24bit": run_in_pane(tmux, corvane, base, source, env),
                "256": run_in_pane(tmux, corvane, base + " --colors 256", source, env),
                "themed 16": run_in_pane(
                    tmux, corvane, "--theme dark --colors 16 --background dark", source, env),
            }
            title = []
            hostile_screen = run_in_pane(tmux, corvane, "", hostile, env, title)
            pager_env = {k: v for k, v in env.items() if k not in ("PAGER", "CORVANE_PAGER")}
            paged = paged_in_pane(tmux, corvane, source, pager_env)
        finally:
            subprocess.run(tmux + ["kill-server"], check=False)

    # Control sequences in the source are shown, not obeyed: the screen was
    # not cleared, the cursor not moved, the title not set.
    shown = [SGR.sub("", line).rstrip() for line in hostile_screen]
    if shown != HOSTILE_SHOWN:
        fail("the hostile source shows as %r, expected %r" % (shown, HOSTILE_SHOWN))
    if title and "owned" in title[0]:
        fail("the source set the pane's title: %r" % title[0])
    print("hostile source: %r" % shown)

    # Without --format a terminal gets colours, paged by less -R: the first
    # screen is the example's first lines, in colour, not HTML.
    shown = [SGR.sub("", line).rstrip() for line in paged]
    if shown[:LINES] != [line.rstrip() for line in expected] or not SGR.search(paged[1]):
        fail("paged: the screen shows %r" % paged[:5])
    print("paged through less -R: %d lines in colour, then its prompt" % (HEIGHT - 1))

    for palette, screen in screens.items():
        text = [SGR.sub("", line).rstrip() for line in screen]
        if text != [line.rstrip() for line in expected]:
            for i, (got, want) in enumerate(zip(text, expected)):
                if got != want.rstrip():
                    fail("%s: line %d shows %r, the source has %r" % (palette, i + 1, got, want))
            fail("%s: %d lines shown, %d expected" % (palette, len(text), len(expected)))
        print("%s: %d lines as in the source; first: %r" % (palette, len(text), screen[0]))

    comment = {"24bit": "38;2;%d;%d;%d" % COMMENT_RGB,
               # #C04000 in the cube: (175, 95, 0), index 16 + 3*36 + 1*6 + 0
               "256": "38;5;130"}
    print("themed 16: text colours %r, each readable on black" % check_themed(
        screens.pop("themed 16")))
    for palette, screen in screens.items():
        checks = [(0, "{ Corvane example", {"italic": True, "fg": comment[palette]}),
                  (1, "unit", {"bold": True}),
                  (1, "Shapes", {})]
        for row, token, want in checks:
            got = attributes_of(screen[row], token)
            if got != want:
                fail("%s: %r shows with %r, configured %r (line %r)" % (
                    palette, token, got, want, screen[row]))
        print("%s: comment %s, keyword bold, identifier plain" % (palette, comment[palette]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
