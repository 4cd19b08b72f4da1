#!/usr/bin/env python3
"""Cross-check `corvane tokens` against the reference model in refscan.py.

Runs both on
  (a) files and directories given on the command line (directories are
      walked recursively; Pascal: *.pas *.pp *.inc *.dpr, INI: *.ini), and
  (b) randomly built texts made of syntax pieces and random bytes,
and compares the dumps row for row.  Prints the first differences (file,
line, the line's text, both sides' rows) and exits 1 on any difference.

See README.md for examples.
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import tempfile
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import refscan  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_BINARY = os.path.normpath(os.path.join(HERE, '..', '..', 'build', 'corvane'))

PASCAL_EXTS = ('.pas', '.pp', '.inc', '.dpr')
INI_EXTS = ('.ini',)


# ---------------------------------------------------------------------------
# Running the two sides
# ---------------------------------------------------------------------------

def run_binary(binary, lang, encoding, path=None, data=None):
    cmd = [binary, 'tokens', '--classic', '--lang', lang]
    if encoding != 'auto':
        cmd += ['--encoding', encoding]
    cmd.append(path if path is not None else '-')
    proc = subprocess.run(cmd, input=data, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=300)
    if proc.returncode != 0:
        return None, 'exit %d: %s' % (proc.returncode,
                                      proc.stderr.decode('utf-8', 'replace')[:500])
    text = proc.stdout.decode('ascii', 'replace')
    rows = text.split('\n')
    if rows and rows[-1] == '':
        rows.pop()
    return rows, None


def first_difference(ref_rows, bin_rows):
    """Index of the first differing row, or None."""
    n = min(len(ref_rows), len(bin_rows))
    for i in range(n):
        if ref_rows[i] != bin_rows[i]:
            return i
    if len(ref_rows) != len(bin_rows):
        return n
    return None


def rows_of_line(rows, line_no):
    prefix = '%d\t' % line_no
    return [r for r in rows if r.startswith(prefix)]


def compare(label, data, lang, encoding, binary, path=None):
    """Compare both sides on one text.  Returns a result dict."""
    if b'\0' in data:
        # The command line refuses text holding a NUL byte (it would end a
        # line); both sides read the text without them.
        data = data.replace(b'\0', b'')
        path = None
    lines = refscan.split_lines(data)
    result = {'label': label, 'lang': lang, 'encoding': encoding,
              'lines': len(lines), 'bytes': len(data), 'tokens': 0,
              'diff': None}
    ref_rows = refscan.tokens(data, lang, encoding)
    kinds = {}
    for r in ref_rows:
        f = r.split('\t')
        key = 'eol range %s' % f[2] if f[1] == 'eol' else f[3]
        kinds[key] = kinds.get(key, 0) + 1
    result['kinds'] = kinds
    result['tokens'] = sum(v for k, v in kinds.items() if not k.startswith('eol'))
    bin_rows, err = run_binary(binary, lang, encoding, path=path,
                               data=None if path is not None else data)
    if err is not None:
        result['diff'] = {'line': 0, 'text': '', 'ref': [], 'bin': [],
                          'note': 'binary failed: ' + err}
        return result
    i = first_difference(ref_rows, bin_rows)
    if i is None:
        return result
    row = ref_rows[i] if i < len(ref_rows) else bin_rows[i]
    line_no = int(row.split('\t', 1)[0])
    text = lines[line_no - 1] if 0 < line_no <= len(lines) else b''
    used = refscan.choose_encoding(data, encoding)
    result['diff'] = {
        'line': line_no,
        'text': refscan.escape(text),
        'used_encoding': used,
        'first_ref': ref_rows[i] if i < len(ref_rows) else '(none)',
        'first_bin': bin_rows[i] if i < len(bin_rows) else '(none)',
        'ref': rows_of_line(ref_rows, line_no),
        'bin': rows_of_line(bin_rows, line_no),
        'range_before': previous_range(ref_rows, line_no),
    }
    return result


def previous_range(rows, line_no):
    prefix = '%d\teol\t' % (line_no - 1)
    for r in rows:
        if r.startswith(prefix):
            return r.rsplit('\t', 1)[1]
    return 'reset'


# ---------------------------------------------------------------------------
# Files
# ---------------------------------------------------------------------------

def collect_files(paths, forced_lang, pascal_exts, ini_exts):
    found = []

    def lang_of(name):
        if forced_lang:
            return forced_lang
        low = name.lower()
        if low.endswith(pascal_exts):
            return 'PASCAL'
        if low.endswith(ini_exts):
            return 'INI'
        return None

    for p in paths:
        if os.path.isdir(p):
            for root, dirs, files in os.walk(p):
                dirs.sort()
                for f in sorted(files):
                    full = os.path.join(root, f)
                    if not os.path.isfile(full) or os.path.islink(full):
                        continue
                    lang = lang_of(f)
                    if lang:
                        found.append((full, lang))
        elif os.path.isfile(p):
            lang = lang_of(p) or ('PASCAL' if forced_lang is None else forced_lang)
            if forced_lang or lang_of(p):
                found.append((p, lang))
            else:
                print('skipped (unknown kind, use --lang): %s' % p, file=sys.stderr)
        else:
            print('not found: %s' % p, file=sys.stderr)
    return found


def check_file(args):
    path, lang, encoding, binary = args
    with open(path, 'rb') as f:
        data = f.read()
    return compare(path, data, lang, encoding, binary, path=path)


# ---------------------------------------------------------------------------
# Random texts
# ---------------------------------------------------------------------------

PAS_WORDS = (refscan.ALWAYS + [
    'Asm', 'End', 'Property', 'Exports', 'Read', 'Write', 'Stored', 'Nodefault',
    'Readonly', 'Writeonly', 'Implements', 'Index', 'name', 'Cdecl', 'Stdcall',
    'Finalization', 'Safecall', 'Dispid', 'Threadvar', 'Automated',
    'Dispinterface', 'Resourcestring', 'Stringresource', 'overload',
    'Reintroduce', 'deprecated', 'platform', 'package', 'contains', 'requires',
    'x', 'Foo', 'end1', 'end_', 'Beginning', '_', '_a', 'a_b', 'as1', 'do_',
    'mov', 'AX', 'ax', 'eax', 'TObject', 'Zzzzzzzz', 'wwwwwwwwww', 'ReadLn',
])

PAS_PIECES = [
    ' ', '  ', '\t', '\x01', '\x0b', '\x0c', '\x1f', '\x7f', '\x00',
    ';', ':', ':=', '>', '>=', '<', '<=', '<>', '=', '@', '@@', ',', '+', '-',
    '*', '/', '//', '// note', '(', ')', '(.', '.)', '.', '..', '[', ']', '^',
    '!', '"', '%', '&', '?', '\\', '`', '~', '|', '}', '{', '{$', '{$R+}',
    '{ c }', '(*', '*)', '(**)', '(*)', '(* c *)', "'", "''", "'it''s'",
    "'abc'", '#', '#13', '#10', '#$0D', '#$', '$', '$FF', '$ffz', '1', '12',
    '1.5', '1..5', '1.', '1.)', '2e10', '1e', '1E+', '1e-3', '1.5e-3', '3+',
    '0x1F', '1234H', 'e', 'E', '}', '*', ')',
    'property P: Integer read F write S index 1 default 0 stored True nodefault;',
    'property ', ' readonly ', ' writeonly ', ' implements ', ' read ',
    ' index ', ' name ', ' end ', 'exports Foo index 3 name ', 'exports ',
    'asm mov ax, 1 end;', 'asm ', ' end;', 'external ', '{$I x.inc}',
    '(*$', '{ c', 'c }', '*)x', ' }', ' *)', '} ', '*) ', 'x (* y', '1e+', '9e', '5.e', '7..', 'x.y',
]

INI_PIECES = [
    ' ', '  ', '\t', '\x01', '\x0b', '\x1f', '\x7f', '\x00',
    '[', ']', '[Section]', '[Sec', ';', '; comment', '=', '==', '"', "'",
    '""', "''", '"""', "'''", '""""', '"Arial"', "'a''b'", '"a""b"', 'key',
    'Key', 'value', 'x', '_', '123', '4', '1.5e3', '1E5', '.', 'e', 'E', '0',
    '9', ',', '#', '$', '-', '+', '/', '\\', '{', '}', '(', ')', 'a b', 'é',
]

SJIS_LEADS = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
SPECIAL_TRAILS = [ord(c) for c in "'\"}*)\\[];=$#{"] + [0x40, 0x7E, 0x80, 0xFC, 0x5C]

UTF8_SAMPLES = [
    'é'.encode(), 'あ'.encode(), '€'.encode(), '😀'.encode(), '\u07ff'.encode(),
    '\u0800'.encode(), '\ud7ff'.encode(), '\ue000'.encode(), '\U00010000'.encode(),
    '\U0010ffff'.encode(),
    # not valid: overlong, surrogate, above U+10FFFF, truncated, stray bytes
    b'\xc0\x80', b'\xc1\xbf', b'\xe0\x80\x80', b'\xe0\x9f\xbf', b'\xed\xa0\x80',
    b'\xed\xbf\xbf', b'\xf0\x80\x80\x80', b'\xf4\x90\x80\x80', b'\xf5\x80\x80\x80',
    b'\xe3\x81', b'\xf0\x9f\x98', b'\x80', b'\xbf', b'\xff', b'\xfe', b'\xc3',
]


def random_piece_bytes(rng, pieces, words):
    r = rng.random()
    if words and r < 0.30:
        w = rng.choice(words)
        m = rng.random()
        if m < 0.3:
            w = w.upper()
        elif m < 0.6:
            w = w.lower()
        elif m < 0.7:
            w = ''.join(c.upper() if rng.random() < 0.5 else c.lower() for c in w)
        if rng.random() < 0.1:
            w += rng.choice(['1', '_', '0a', '_x', 'x'])
        return w.encode('ascii')
    if r < 0.72:
        return rng.choice(pieces).encode('latin-1')
    if r < 0.80:
        return bytes([rng.choice(SJIS_LEADS),
                      rng.choice(SPECIAL_TRAILS + [rng.randrange(1, 256)])])
    if r < 0.86:
        return bytes([rng.choice(SJIS_LEADS)])       # lone lead byte
    if r < 0.94:
        return rng.choice(UTF8_SAMPLES)
    return bytes([rng.randrange(0, 256)])


def random_line(rng, lang):
    pieces = PAS_PIECES if lang == 'PASCAL' else INI_PIECES
    words = PAS_WORDS if lang == 'PASCAL' else ['key', 'Name', 'x1', 'abc']
    n = rng.choice([0, 1, 1, 2, 3, 4, 6, 8, 12, 20])
    out = bytearray()
    if lang == 'INI' and rng.random() < 0.4:
        # what the first column holds decides most of an INI line
        out += rng.choice([b'[', b'[S]', b';', b'; c', b'k=', b'key = ', b'1=',
                           b'"', b"'", b'=', b' ', b'\t', b'\x82\xa0', b']'])
    for _ in range(n):
        out += random_piece_bytes(rng, pieces, words)
    # lines never hold CR or LF: those are line breaks of the file
    return bytes(b for b in out if b not in (10, 13))


def random_text(rng, lang, n_lines):
    parts = []
    for i in range(n_lines):
        parts.append(random_line(rng, lang))
        if i < n_lines - 1 or rng.random() < 0.5:
            parts.append(rng.choice([b'\n', b'\r\n', b'\r']))
    data = b''.join(parts)
    return data


# ---------------------------------------------------------------------------
# Reporting
# ---------------------------------------------------------------------------

class Totals:
    def __init__(self):
        self.texts = 0
        self.lines = 0
        self.bytes = 0
        self.tokens = 0
        self.diffs = []
        self.kinds = {}

    def add(self, res):
        self.texts += 1
        self.lines += res['lines']
        self.bytes += res['bytes']
        self.tokens += res['tokens']
        for k, v in res.get('kinds', {}).items():
            self.kinds[k] = self.kinds.get(k, 0) + v
        if res['diff'] is not None:
            self.diffs.append(res)

    def summary(self, name):
        return ('%s: %d texts, %d lines, %d bytes, %d tokens, %d with differences'
                % (name, self.texts, self.lines, self.bytes, self.tokens,
                   len(self.diffs)))


def report(res, out):
    d = res['diff']
    out.write('--- %s [%s, %s]\n' % (res['label'], res['lang'], res['encoding']))
    if 'note' in d:
        out.write('    %s\n' % d['note'])
        return
    out.write('    line %d (range before: %s, encoding used: %s): %s\n'
              % (d['line'], d['range_before'], d['used_encoding'], d['text']))
    out.write('    first differing row\n      ref: %s\n      bin: %s\n'
              % (d['first_ref'], d['first_bin']))
    out.write('    reference rows of the line:\n')
    for r in d['ref'][:40]:
        out.write('      %s\n' % r)
    out.write('    corvane rows of the line:\n')
    for r in d['bin'][:40]:
        out.write('      %s\n' % r)


# ---------------------------------------------------------------------------
# Main
# ---------------------------------------------------------------------------

def main(argv):
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('paths', nargs='*', help='files or directories to check')
    ap.add_argument('--list', action='append', default=[],
                    help='file naming further paths, one a line')
    ap.add_argument('--lang', choices=['PASCAL', 'INI'],
                    help='scan every given file as this language '
                         '(default: by extension)')
    ap.add_argument('--ini-ext', default=','.join(e[1:] for e in INI_EXTS),
                    help='comma-separated INI extensions (default: ini)')
    ap.add_argument('--pascal-ext', default=','.join(e[1:] for e in PASCAL_EXTS),
                    help='comma-separated Pascal extensions')
    ap.add_argument('--encodings', default='auto',
                    help='for files: comma-separated list of auto, utf-8, '
                         'shift_jis (default: auto)')
    ap.add_argument('--sample', type=int, default=0,
                    help='check only this many files, drawn at random')
    ap.add_argument('--random', type=int, default=0,
                    help='random lines per scanner (each checked in utf-8, '
                         'shift_jis and auto)')
    ap.add_argument('--random-lang', default='PASCAL,INI',
                    help='scanners for random lines (default: PASCAL,INI)')
    ap.add_argument('--seed', type=int, default=None)
    ap.add_argument('--jobs', type=int, default=os.cpu_count() or 1)
    ap.add_argument('--show', type=int, default=10,
                    help='differences to print (default 10)')
    ap.add_argument('--save-dir', default=None,
                    help='write each random text that differs here')
    ap.add_argument('--stats', action='store_true',
                    help='print how often each token kind and end-of-line '
                         'range occurred (reference side)')
    ap.add_argument('--binary', default=DEFAULT_BINARY)
    args = ap.parse_args(argv)

    # Others may rebuild the binary while a long run goes on: work on a copy.
    snapshot_dir = tempfile.mkdtemp(prefix='refscan-')
    try:
        for attempt in range(30):
            try:
                if os.access(args.binary, os.X_OK):
                    snap = os.path.join(snapshot_dir, 'corvane')
                    shutil.copy2(args.binary, snap)
                    subprocess.run([snap, '--version'], check=True,
                                   stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
                    args.binary = snap
                    break
            except (OSError, subprocess.CalledProcessError):
                pass
            time.sleep(2)
        else:
            print('binary not usable: %s (build first)' % args.binary,
                  file=sys.stderr)
            return 2
        return run(args)
    finally:
        shutil.rmtree(snapshot_dir, ignore_errors=True)


def run(args):

    seed = args.seed if args.seed is not None else int(time.time())
    rng = random.Random(seed)

    paths = list(args.paths)
    for lst in args.list:
        with open(lst, encoding='utf-8', errors='surrogateescape') as f:
            paths += [line.rstrip('\n') for line in f if line.strip()]

    pas_exts = tuple('.' + e.strip().lstrip('.').lower()
                     for e in args.pascal_ext.split(',') if e.strip())
    ini_exts = tuple('.' + e.strip().lstrip('.').lower()
                     for e in args.ini_ext.split(',') if e.strip())
    files = collect_files(paths, args.lang, pas_exts, ini_exts)
    if args.sample and len(files) > args.sample:
        files = sorted(rng.sample(files, args.sample))

    encodings = [e.strip() for e in args.encodings.split(',') if e.strip()]
    totals = {}
    shown = 0
    out = sys.stdout

    def take(res, group):
        nonlocal shown
        t = totals.setdefault(group, Totals())
        t.add(res)
        if res['diff'] is not None and shown < args.show:
            shown += 1
            report(res, out)
            out.flush()

    with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        # (a) files
        jobs = [(p, lang, enc, args.binary) for p, lang in files for enc in encodings]
        for res in pool.map(check_file, jobs, chunksize=4):
            take(res, 'files/%s' % res['lang'])

        # (b) random texts
        if args.random > 0:
            rjobs = []
            for lang in [l.strip() for l in args.random_lang.split(',') if l.strip()]:
                made = 0
                k = 0
                while made < args.random:
                    n = min(args.random - made, rng.choice([1, 1, 3, 10, 30, 60]))
                    data = random_text(rng, lang, n)
                    made += max(1, len(refscan.split_lines(data)))
                    k += 1
                    label = 'random/%s/%d (seed %d)' % (lang, k, seed)
                    for enc in ('utf-8', 'shift_jis', 'auto'):
                        rjobs.append((label, data, lang, enc, args.binary))
            for res in pool.map(check_random, rjobs, chunksize=8):
                if res['diff'] is not None and args.save_dir:
                    os.makedirs(args.save_dir, exist_ok=True)
                    name = res['label'].split(' ')[0].replace('/', '_')
                    res['label'] += ' -> ' + os.path.join(args.save_dir, name)
                    with open(os.path.join(args.save_dir, name), 'wb') as f:
                        f.write(res.pop('data'))
                res.pop('data', None)
                take(res, 'random/%s/%s' % (res['lang'], res['encoding']))

    ndiff = 0
    out.write('\nseed %d\n' % seed)
    for group in sorted(totals):
        out.write(totals[group].summary(group) + '\n')
        if args.stats:
            out.write('    ' + ', '.join('%s %d' % kv for kv in
                                         sorted(totals[group].kinds.items())) + '\n')
        ndiff += len(totals[group].diffs)
    if ndiff:
        out.write('DIFFERENCES: %d texts differ\n' % ndiff)
        return 1
    out.write('no differences\n')
    return 0


def check_random(args):
    label, data, lang, enc, binary = args
    res = compare(label, data, lang, enc, binary)
    if res['diff'] is not None:
        res['data'] = data
    return res


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
