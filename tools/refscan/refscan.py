#!/usr/bin/env python3
"""Reference model of the Pascal and INI scanners.

A second, deliberately plain implementation of the two scanners, written from
the written rules alone, used to cross-check the C++ scanners token for token.
It prints the same dump as `corvane tokens`:

    n TAB start TAB kind-ordinal TAB kind-name TAB attribute-name TAB text
    n TAB eol TAB range

Usage:
    refscan.py tokens --lang PASCAL|INI [--encoding auto|utf-8|shift_jis] FILE

Only the Python 3 standard library is used.  Clarity is preferred over speed:
each scanning rule is written out as its own small method.
"""

import sys

# ---------------------------------------------------------------------------
# Shared helpers: line splitting, escaping, encodings, double-byte characters
# ---------------------------------------------------------------------------

NUL, LF, CR = 0, 10, 13


def split_lines(data):
    """Split at CR LF, LF or CR.  A final line break does not start another
    line; an empty text has no lines."""
    lines = []
    start = 0
    i = 0
    n = len(data)
    while i < n:
        b = data[i]
        if b == LF:
            lines.append(data[start:i])
            i += 1
            start = i
        elif b == CR:
            lines.append(data[start:i])
            i += 1
            if i < n and data[i] == LF:
                i += 1
            start = i
        else:
            i += 1
    if start < n:
        lines.append(data[start:])
    return lines


def escape(text):
    out = []
    for b in text:
        if b == 0x5C:
            out.append('\\\\')
        elif b == 9:
            out.append('\\t')
        elif b == LF:
            out.append('\\n')
        elif b == CR:
            out.append('\\r')
        elif b < 0x20 or b == 0x7F or b >= 0x80:
            out.append('\\x%02x' % b)
        else:
            out.append(chr(b))
    return ''.join(out)


def utf8_sequence_length(text, i):
    """Length of the complete, valid UTF-8 sequence starting at text[i]
    (no overlong forms, no surrogates, nothing above U+10FFFF), or 0."""
    n = len(text)
    b0 = text[i]
    if b0 < 0x80:
        return 1
    if 0xC2 <= b0 <= 0xDF:
        need, lo, hi = 2, 0x80, 0xBF
    elif b0 == 0xE0:
        need, lo, hi = 3, 0xA0, 0xBF      # E0 80..9F would be overlong
    elif 0xE1 <= b0 <= 0xEC or 0xEE <= b0 <= 0xEF:
        need, lo, hi = 3, 0x80, 0xBF
    elif b0 == 0xED:
        need, lo, hi = 3, 0x80, 0x9F      # ED A0..BF would be a surrogate
    elif b0 == 0xF0:
        need, lo, hi = 4, 0x90, 0xBF      # F0 80..8F would be overlong
    elif 0xF1 <= b0 <= 0xF3:
        need, lo, hi = 4, 0x80, 0xBF
    elif b0 == 0xF4:
        need, lo, hi = 4, 0x80, 0x8F      # above U+10FFFF otherwise
    else:
        return 0                          # 80..C1, F5..FF never start one
    if i + need > n:
        return 0
    if not (lo <= text[i + 1] <= hi):
        return 0
    for k in range(2, need):
        if not (0x80 <= text[i + k] <= 0xBF):
            return 0
    return need


def is_valid_utf8(data):
    i = 0
    n = len(data)
    while i < n:
        k = utf8_sequence_length(data, i)
        if k == 0:
            return False
        i += k
    return True


def choose_encoding(data, requested):
    if requested in ('utf-8', 'shift_jis'):
        return requested
    return 'utf-8' if is_valid_utf8(data) else 'shift_jis'


def is_sjis_lead(b):
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


def double_byte_length(text, i, encoding):
    """Bytes taken by the character at text[i] where a scanner keeps
    double-byte characters together.  `text` is the scanned part of the line
    (everything before the first NUL), so a lead byte at its end stands alone."""
    if encoding == 'shift_jis':
        if is_sjis_lead(text[i]) and i + 1 < len(text):
            return 2
        return 1
    k = utf8_sequence_length(text, i)
    return k if k >= 2 else 1


class LineScanner:
    """Common part of the two scanners: the line (cut at its first NUL, which
    ends a line for scanning), position, token start and kind."""

    KIND_NAMES = ()
    KIND_ATTRS = ()
    END_OF_LINE = None

    def __init__(self, encoding):
        self.encoding = encoding
        self.line = b''
        self.pos = 0
        self.tok_start = 0
        self.kind = None

    def ch(self, i):
        """Byte at i, or NUL past the scanned part."""
        if 0 <= i < len(self.line):
            return self.line[i]
        return NUL

    def set_line(self, text):
        cut = text.find(b'\x00')
        self.line = text if cut < 0 else text[:cut]
        self.pos = 0
        self.next()

    def at_end_of_line(self):
        return self.kind == self.END_OF_LINE

    def token_text(self):
        return self.line[self.tok_start:self.pos]

    def reported_kind(self):
        return self.kind

    def get_range(self):
        return 0

    def reset_range(self):
        pass

    def next(self):
        raise NotImplementedError

    def dump(self, lines, out):
        self.reset_range()
        for n, text in enumerate(lines, 1):
            self.set_line(text)
            guard = 0
            while not self.at_end_of_line():
                k = self.reported_kind()
                attr = self.KIND_ATTRS[k] or '-'
                out.append('%d\t%d\t%d\t%s\t%s\t%s' % (
                    n, self.tok_start, k, self.KIND_NAMES[k], attr,
                    escape(self.token_text())))
                before = self.pos
                self.next()
                if self.pos == before and not self.at_end_of_line():
                    guard += 1
                    if guard > 4:
                        raise RuntimeError('model made no progress at line %d' % n)
            out.append('%d\teol\t%d' % (n, self.get_range()))
        return out


# ---------------------------------------------------------------------------
# Pascal
# ---------------------------------------------------------------------------

# token kinds
P_ASSEMBLER, P_COMMENT, P_IDENTIFIER, P_KEYWORD, P_EOL, P_NUMBER, P_SPACE, \
    P_STRING, P_SYMBOL, P_UNKNOWN, P_FLOAT, P_HEX, P_DIRECTIVE, P_CHARACTER = range(14)

PAS_KIND_NAMES = ('Assembler', 'Comment', 'Identifier', 'Keyword', 'EndOfLine',
                  'Number', 'Space', 'String', 'Symbol', 'Unknown', 'Float',
                  'Hex', 'Directive', 'Character')
PAS_KIND_ATTRS = ('Assembler', 'Comment', 'Identifier', 'Reserved word', None,
                  'Number', 'Space', 'String', 'Symbol', 'Symbol', 'Float',
                  'Hexadecimal', 'Preprocessor', 'Character')

# range states
R_PAREN, R_PAREN_ASM, R_ASM, R_BRACE, R_BRACE_ASM, R_PROPERTY, R_EXPORTS, \
    R_NORMAL = range(1, 9)

# language versions
DELPHI1, DELPHI2, DELPHI3, DELPHI4, DELPHI5, DELPHI6 = range(6)


def pas_weight(b):
    if 65 <= b <= 90:
        return b - 64
    if 97 <= b <= 122:
        return b - 96
    if b == 95:
        return 31
    return 0


def is_ascii_letter(b):
    return 65 <= b <= 90 or 97 <= b <= 122


def is_digit(b):
    return 48 <= b <= 57


def is_hex_digit(b):
    return is_digit(b) or 65 <= b <= 70 or 97 <= b <= 102


def is_pas_ident_char(b):
    return is_digit(b) or is_ascii_letter(b) or b == 95


def is_space_run_char(b):
    return 1 <= b <= 9 or b in (11, 12) or 14 <= b <= 32


# Keyword list.  Each entry: (word, condition, side effect).  The condition
# takes the scanner and says whether the word counts here; the side effect
# is the new range state (or None).
ALWAYS = ("Absolute Abstract And Array As Assembler Begin Case Class Const "
          "Constructor Default Destructor Div Do Downto Dynamic Else Except "
          "Export External Far File Finally For Forward Function Goto If "
          "Implementation In Inherited Initialization Inline Interface Is Label "
          "Library Message Mod Near Nil Not Object Of on Or Out Override Packed "
          "Pascal Private Procedure Program Protected Public Published Raise "
          "Record Register Repeat Set Shl Shr String Then To Try Type Unit Until "
          "Uses Var Virtual While With Xor").split()


def _always(s):
    return True


def _in_property(s):
    return s.range == R_PROPERTY


def _version_from(v):
    return lambda s: s.version >= v


def _package(s):
    return s.package_source


PAS_KEYWORDS = [(w, _always, None) for w in ALWAYS] + [
    ('Asm', _always, 'asm'),
    ('End', _always, R_NORMAL),
    ('Property', _always, R_PROPERTY),
    ('Exports', _always, R_EXPORTS),
    ('Read', _in_property, None),
    ('Write', _in_property, None),
    ('Stored', _in_property, None),
    ('Nodefault', _in_property, None),
    ('Readonly', lambda s: s.range == R_PROPERTY and s.version >= DELPHI3, None),
    ('Writeonly', lambda s: s.range == R_PROPERTY and s.version >= DELPHI3, None),
    ('Implements', lambda s: s.range == R_PROPERTY and s.version >= DELPHI4, None),
    ('Index', lambda s: s.range in (R_PROPERTY, R_EXPORTS), None),
    ('name', lambda s: s.range == R_EXPORTS, None),
    ('Cdecl', _version_from(DELPHI2), None),
    ('Stdcall', _version_from(DELPHI2), None),
    ('Finalization', _version_from(DELPHI2), None),
    ('Safecall', _version_from(DELPHI3), None),
    ('Dispid', _version_from(DELPHI3), None),
    ('Threadvar', _version_from(DELPHI3), None),
    ('Automated', _version_from(DELPHI3), None),
    ('Dispinterface', _version_from(DELPHI3), None),
    ('Resourcestring', _version_from(DELPHI3), None),
    ('Stringresource', _version_from(DELPHI3), None),
    ('overload', _version_from(DELPHI4), None),
    ('Reintroduce', _version_from(DELPHI4), None),
    ('deprecated', lambda s: s.version == DELPHI6, None),
    ('platform', lambda s: s.version == DELPHI6, None),
    ('package', _package, None),
    ('contains', _package, None),
    ('requires', _package, None),
]

PAS_TABLE_TOP = 191


def _build_pas_routines():
    """hash value -> keywords filed under it, in list order."""
    routines = {}
    for entry in PAS_KEYWORDS:
        h = sum(pas_weight(b) for b in entry[0].encode('ascii'))
        assert h <= PAS_TABLE_TOP, entry[0]
        routines.setdefault(h, []).append(entry)
    return routines


PAS_ROUTINES = _build_pas_routines()


class PascalScanner(LineScanner):
    KIND_NAMES = PAS_KIND_NAMES
    KIND_ATTRS = PAS_KIND_ATTRS
    END_OF_LINE = P_EOL

    def __init__(self, encoding, version=DELPHI6, package_source=False):
        super().__init__(encoding)
        self.version = version
        self.package_source = package_source
        self.range = R_NORMAL
        self.asm_start = False

    def get_range(self):
        return self.range

    def reset_range(self):
        self.range = R_NORMAL

    def reported_kind(self):
        if (self.range == R_ASM and not self.asm_start
                and self.kind not in (P_COMMENT, P_EOL, P_SPACE)):
            return P_ASSEMBLER
        return self.kind

    # -- Next ---------------------------------------------------------------

    def next(self):
        self.asm_start = False
        self.tok_start = self.pos
        if self.range in (R_PAREN, R_PAREN_ASM):
            self.continue_paren_comment()
            return
        if self.range in (R_BRACE, R_BRACE_ASM):
            self.continue_brace_comment(opened_here=False)
            return
        c = self.ch(self.pos)
        if c == NUL:
            self.kind = P_EOL
        elif is_space_run_char(c):
            self.space_run()
        elif c == LF:
            self.line_feed()
        elif c == CR:
            self.carriage_return()
        elif c == ord('#'):
            self.character_code()
        elif c == ord('$'):
            self.hexadecimal()
        elif c == ord("'"):
            self.string()
        elif c == ord('('):
            self.round_open()
        elif c == ord('.'):
            self.point()
        elif c == ord('/'):
            self.slash()
        elif is_digit(c):
            self.number()
        elif c in (ord(':'), ord('>')):
            self.maybe_followed_by(b'=')
        elif c == ord(';'):
            self.semicolon()
        elif c == ord('<'):
            self.maybe_followed_by(b'=>')
        elif c == ord('@'):
            self.maybe_followed_by(b'@')
        elif is_ascii_letter(c) or c == ord('_'):
            self.identifier()
        elif c == ord('{'):
            self.brace_open()
        elif c == ord('|') or c == 127 or c >= 128:
            self.unknown()
        else:
            self.pos += 1
            self.kind = P_SYMBOL

    # -- rules ----------------------------------------------------------------

    def space_run(self):
        while is_space_run_char(self.ch(self.pos)):
            self.pos += 1
        self.kind = P_SPACE

    def line_feed(self):
        self.pos += 1
        self.kind = P_SPACE

    def carriage_return(self):
        self.pos += 1
        if self.ch(self.pos) == LF:
            self.pos += 1
        self.kind = P_SPACE

    def character_code(self):
        self.pos += 1
        while self.ch(self.pos) == ord('$') or is_hex_digit(self.ch(self.pos)):
            self.pos += 1
        self.kind = P_CHARACTER

    def hexadecimal(self):
        self.pos += 1
        while is_hex_digit(self.ch(self.pos)):
            self.pos += 1
        self.kind = P_HEX

    def string(self):
        self.kind = P_STRING
        self.pos += 1
        while True:
            c = self.ch(self.pos)
            if c in (NUL, CR, LF):
                return
            if c == ord("'"):
                self.pos += 1
                if self.ch(self.pos) == ord("'"):
                    self.pos += 1
                    continue
                return
            self.pos += 1

    def round_open(self):
        nxt = self.ch(self.pos + 1)
        if nxt == ord('*'):
            self.paren_comment_start()
        elif nxt == ord('.'):
            self.pos += 2
            self.kind = P_SYMBOL
        else:
            self.pos += 1
            self.kind = P_SYMBOL

    def point(self):
        nxt = self.ch(self.pos + 1)
        if nxt in (ord('.'), ord(')')):
            self.pos += 2
        else:
            self.pos += 1
        self.kind = P_SYMBOL

    def slash(self):
        if self.version != DELPHI1 and self.ch(self.pos + 1) == ord('/'):
            while self.ch(self.pos) not in (NUL, CR, LF):
                self.pos += 1
            self.kind = P_COMMENT
        else:
            self.pos += 1
            self.kind = P_SYMBOL

    def maybe_followed_by(self, seconds):
        if self.ch(self.pos + 1) in seconds:
            self.pos += 2
        else:
            self.pos += 1
        self.kind = P_SYMBOL

    def semicolon(self):
        self.pos += 1
        self.kind = P_SYMBOL
        if self.range in (R_PROPERTY, R_EXPORTS):
            self.range = R_NORMAL

    def number(self):
        self.kind = P_NUMBER
        self.pos += 1
        while True:
            c = self.ch(self.pos)
            if is_digit(c):
                self.pos += 1
            elif c in (ord('E'), ord('e')):
                self.kind = P_FLOAT
                self.pos += 1
            elif c == ord('.'):
                if self.ch(self.pos + 1) == ord('.'):
                    break
                self.kind = P_FLOAT
                self.pos += 1
            elif c in (ord('+'), ord('-')):
                if self.kind == P_FLOAT and self.ch(self.pos - 1) in (ord('E'), ord('e')):
                    self.pos += 1
                else:
                    break
            else:
                break

    def unknown(self):
        self.pos += double_byte_length(self.line, self.pos, self.encoding)
        self.kind = P_UNKNOWN

    # -- comments -------------------------------------------------------------

    def paren_comment_start(self):
        self.pos += 2
        self.range = R_PAREN_ASM if self.range == R_ASM else R_PAREN
        self.kind = P_COMMENT
        if self.ch(self.pos) in (NUL, CR, LF):
            return
        self.continue_paren_comment()

    def continue_paren_comment(self):
        c = self.ch(self.pos)
        if c == NUL:
            self.kind = P_EOL
            return
        if c == LF:
            self.line_feed()
            return
        if c == CR:
            self.carriage_return()
            return
        self.kind = P_COMMENT
        while True:
            if self.ch(self.pos) == ord('*') and self.ch(self.pos + 1) == ord(')'):
                self.pos += 2
                self.range = R_ASM if self.range == R_PAREN_ASM else R_NORMAL
                return
            self.pos += 1
            if self.ch(self.pos) in (NUL, CR, LF):
                return

    def brace_open(self):
        self.range = R_BRACE_ASM if self.range == R_ASM else R_BRACE
        self.continue_brace_comment(opened_here=True)

    def continue_brace_comment(self, opened_here):
        c = self.ch(self.pos)
        if c == NUL:
            self.kind = P_EOL
            return
        if c == LF:
            self.line_feed()
            return
        if c == CR:
            self.carriage_return()
            return
        # A directive is a "{$" token opened on this line; every line that
        # continues a comment or directive is plain comment.
        if opened_here and self.ch(self.tok_start + 1) == ord('$'):
            self.kind = P_DIRECTIVE
        else:
            self.kind = P_COMMENT
        while True:
            if self.ch(self.pos) == ord('}'):
                self.pos += 1
                self.range = R_ASM if self.range == R_BRACE_ASM else R_NORMAL
                return
            self.pos += 1
            if self.ch(self.pos) in (NUL, CR, LF):
                return

    # -- identifiers and keywords ----------------------------------------------

    def identifier(self):
        start = self.pos
        # hash span: the ASCII letters, plus one digit or "_" right after them
        end = start
        while is_ascii_letter(self.ch(end)):
            end += 1
        if is_digit(self.ch(end)) or self.ch(end) == ord('_'):
            end += 1
        span = self.line[start:end]
        h = sum(pas_weight(b) for b in span)
        self.kind = P_IDENTIFIER
        if h <= PAS_TABLE_TOP:
            for word, condition, effect in PAS_ROUTINES.get(h, ()):
                if not condition(self):
                    continue
                if self.same_by_weight(word.encode('ascii'), span):
                    self.kind = P_KEYWORD
                    if effect == 'asm':
                        self.range = R_ASM
                        self.asm_start = True
                    elif effect is not None:
                        self.range = effect
                    break
        self.pos = start
        while is_pas_ident_char(self.ch(self.pos)):
            self.pos += 1

    @staticmethod
    def same_by_weight(word, span):
        if len(word) != len(span):
            return False
        for a, b in zip(word, span):
            if pas_weight(a) != pas_weight(b):
                return False
        return True


# ---------------------------------------------------------------------------
# INI
# ---------------------------------------------------------------------------

I_COMMENT, I_TEXT, I_SECTION, I_KEY, I_EOL, I_NUMBER, I_SPACE, I_STRING, \
    I_SYMBOL = range(9)

INI_KIND_NAMES = ('Comment', 'Text', 'Section', 'Key', 'EndOfLine', 'Number',
                  'Space', 'String', 'Symbol')
INI_KIND_ATTRS = ('Comment', 'Text', 'Section', 'Key', None, 'Number', 'Space',
                  'String', 'Symbol')


class IniScanner(LineScanner):
    KIND_NAMES = INI_KIND_NAMES
    KIND_ATTRS = INI_KIND_ATTRS
    END_OF_LINE = I_EOL

    def next(self):
        self.tok_start = self.pos
        c = self.ch(self.pos)
        if c == NUL:
            self.kind = I_EOL
        elif is_space_run_char(c):
            self.pos += 1
            while is_space_run_char(self.ch(self.pos)):
                self.pos += 1
            self.kind = I_SPACE
        elif c == LF:
            self.pos += 1
            self.kind = I_SPACE
        elif c == CR:
            self.pos += 1
            if self.ch(self.pos) == LF:
                self.pos += 1
            self.kind = I_SPACE
        elif c in (ord('"'), ord("'")):
            self.string(c)
        elif is_digit(c):
            self.number()
        elif c == ord(';'):
            self.comment()
        elif c == ord('='):
            self.pos += 1
            self.kind = I_SYMBOL
        elif c == ord('['):
            self.section()
        else:
            self.word()

    def in_first_column(self):
        return self.pos == 0

    def section(self):
        if not self.in_first_column():
            self.pos += 1
            self.kind = I_TEXT
            return
        self.kind = I_SECTION
        self.pos += 1
        while True:
            c = self.ch(self.pos)
            if c in (NUL, LF, CR):
                return
            self.pos += 1
            if c == ord(']'):
                return

    def comment(self):
        if not self.in_first_column():
            self.pos += 1
            self.kind = I_TEXT
            return
        self.kind = I_COMMENT
        while self.ch(self.pos) not in (NUL, LF, CR):
            self.pos += 1

    def word(self):
        if self.in_first_column():
            self.key()
            return
        self.pos += 1
        self.kind = I_TEXT

    def key(self):
        self.kind = I_KEY
        self.pos += 1
        while self.ch(self.pos) not in (ord('='), NUL, LF, CR):
            self.pos += 1

    def number(self):
        if self.in_first_column():
            self.key()
            return
        self.kind = I_NUMBER
        self.pos += 1
        while True:
            c = self.ch(self.pos)
            if c == ord('.') or is_digit(c) or c in (ord('E'), ord('e')):
                self.pos += 1
            else:
                return

    def string(self, quote):
        self.kind = I_STRING
        if self.ch(self.pos + 1) == quote and self.ch(self.pos + 2) == quote:
            self.pos += 2
        while self.ch(self.pos) not in (NUL, LF, CR):
            self.pos += 1
            if self.ch(self.pos) == quote:
                break
        if self.ch(self.pos) != NUL:
            self.pos += 1


# ---------------------------------------------------------------------------
# Entry points
# ---------------------------------------------------------------------------

LANGS = {'PASCAL': PascalScanner, 'INI': IniScanner}


def tokens(data, lang, encoding='auto'):
    """Dump rows (without line ends) for the bytes `data`."""
    enc = choose_encoding(data, encoding)
    scanner = LANGS[lang](enc)
    return scanner.dump(split_lines(data), [])


def main(argv):
    import argparse
    ap = argparse.ArgumentParser(prog='refscan.py')
    sub = ap.add_subparsers(dest='cmd', required=True)
    t = sub.add_parser('tokens')
    t.add_argument('--lang', required=True, choices=sorted(LANGS))
    t.add_argument('--encoding', default='auto',
                   choices=['auto', 'utf-8', 'shift_jis'])
    t.add_argument('file')
    args = ap.parse_args(argv)
    if args.file == '-':
        data = sys.stdin.buffer.read()
    else:
        with open(args.file, 'rb') as f:
            data = f.read()
    rows = tokens(data, args.lang, args.encoding)
    sys.stdout.write(''.join(r + '\n' for r in rows))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
