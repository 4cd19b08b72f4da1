#!/usr/bin/env python3
"""Checks of the reference model itself against the documented examples of
the two scanners (no C++ involved).  Run: python3 -m unittest test_refscan"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import refscan  # noqa: E402


def toks(data, lang='PASCAL', encoding='shift_jis'):
    """[(line, kind-name, text)] plus ('eol', line, range) rows."""
    out = []
    for row in refscan.tokens(data, lang, encoding):
        f = row.split('\t')
        if f[1] == 'eol':
            out.append(('eol', int(f[0]), int(f[2])))
        else:
            out.append((int(f[0]), f[3], f[5]))
    return out


def kinds(data, lang='PASCAL', encoding='shift_jis'):
    return [(k, t) for (n, k, t) in toks(data, lang, encoding) if n != 'eol']


def ranges(data, lang='PASCAL'):
    return [r for (e, n, r) in toks(data, lang) if e == 'eol']


class Base(unittest.TestCase):
    def test_split_lines(self):
        self.assertEqual(refscan.split_lines(b''), [])
        self.assertEqual(refscan.split_lines(b'a\n'), [b'a'])
        self.assertEqual(refscan.split_lines(b'a\r\nb\rc\n\n'), [b'a', b'b', b'c', b''])
        self.assertEqual(refscan.split_lines(b'\r'), [b''])

    def test_escape(self):
        self.assertEqual(refscan.escape(b'a\\b\t\x00\x7f\x80 '), 'a\\\\b\\t\\x00\\x7f\\x80 ')

    def test_nul_ends_line(self):
        self.assertEqual(kinds(b'abc\x00def'), [('Identifier', 'abc')])
        self.assertEqual(kinds(b'abc\x00def', 'INI'), [('Key', 'abc')])

    def test_empty_line(self):
        self.assertEqual(toks(b'\n'), [('eol', 1, 8)])
        self.assertEqual(toks(b'\n', 'INI'), [('eol', 1, 0)])

    def test_utf8_validity(self):
        self.assertTrue(refscan.is_valid_utf8('é😀'.encode()))
        for bad in (b'\xc0\x80', b'\xe0\x80\x80', b'\xed\xa0\x80', b'\xf4\x90\x80\x80', b'\xe3\x81'):
            self.assertFalse(refscan.is_valid_utf8(bad), bad)


class Pascal(unittest.TestCase):
    def test_brace_comment_across_lines(self):
        self.assertEqual(toks(b'{ open\nstill }'),
                         [(1, 'Comment', '{ open'), ('eol', 1, 4),
                          (2, 'Comment', 'still }'), ('eol', 2, 8)])

    def test_directive(self):
        self.assertEqual(kinds(b'{$R+}'), [('Directive', '{$R+}')])
        self.assertEqual(toks(b'{$R+\n{$X}'),
                         [(1, 'Directive', '{$R+'), ('eol', 1, 4),
                          (2, 'Comment', '{$X}'), ('eol', 2, 8)])

    def test_paren_comments(self):
        self.assertEqual(ranges(b'(*)'), [1])
        self.assertEqual(kinds(b'(**)x'), [('Comment', '(**)'), ('Identifier', 'x')])
        self.assertEqual(toks(b'(*\n\n*)'),
                         [(1, 'Comment', '(*'), ('eol', 1, 1), ('eol', 2, 1),
                          (3, 'Comment', '*)'), ('eol', 3, 8)])

    def test_asm_block(self):
        t = kinds(b'asm\nmov AX, 1234H\n{ c } {$R+}\nend;')
        self.assertEqual(t[0], ('Keyword', 'asm'))
        self.assertEqual({k for k, _ in t[1:8]}, {'Assembler', 'Space'})
        self.assertIn(('Comment', '{ c }'), t)
        self.assertIn(('Assembler', '{$R+}'), t)
        self.assertEqual(t[-2:], [('Keyword', 'end'), ('Symbol', ';')])
        self.assertEqual(ranges(b'asm\nmov\nend;'), [3, 3, 8])

    def test_comment_in_asm_returns_to_asm(self):
        self.assertEqual(ranges(b'asm (* x\n*) y'), [2, 3])
        self.assertEqual(ranges(b'asm { x\n} y'), [5, 3])

    def test_property_clause(self):
        t = kinds(b'property Count: Integer read FCount write SetCount; read')
        self.assertEqual(t[0], ('Keyword', 'property'))
        self.assertIn(('Keyword', 'read'), t)
        self.assertIn(('Keyword', 'write'), t)
        self.assertEqual(t[-1], ('Identifier', 'read'))

    def test_exports_clause(self):
        t = kinds(b"exports F index 1 name 'F'; external 'x' name 'y'")
        self.assertIn(('Keyword', 'index'), t)
        self.assertIn(('Keyword', 'name'), t)
        self.assertEqual(t[-3], ('Identifier', 'name'))

    def test_package_words_off(self):
        self.assertEqual(kinds(b'contains'), [('Identifier', 'contains')])
        self.assertEqual(kinds(b'stdcall'), [('Keyword', 'stdcall')])

    def test_strings(self):
        self.assertEqual(kinds(b"'It''s'"), [('String', "'It''s'")])
        self.assertEqual(toks(b"'open\nx"),
                         [(1, 'String', "'open"), ('eol', 1, 8),
                          (2, 'Identifier', 'x'), ('eol', 2, 8)])

    def test_character_and_hex(self):
        self.assertEqual(kinds(b'#13#10'), [('Character', '#13'), ('Character', '#10')])
        self.assertEqual(kinds(b'#$0D'), [('Character', '#$0D')])
        self.assertEqual(kinds(b'$'), [('Hex', '$')])
        self.assertEqual(kinds(b'$FFz'), [('Hex', '$FF'), ('Identifier', 'z')])

    def test_numbers(self):
        self.assertEqual(kinds(b'1..10'), [('Number', '1'), ('Symbol', '..'), ('Number', '10')])
        self.assertEqual(kinds(b'1.5e-3'), [('Float', '1.5e-3')])
        self.assertEqual(kinds(b'2e10'), [('Float', '2e10')])
        self.assertEqual(kinds(b'12abc'), [('Number', '12'), ('Identifier', 'abc')])
        self.assertEqual(kinds(b'3+'), [('Number', '3'), ('Symbol', '+')])

    def test_double_byte(self):
        self.assertEqual(kinds(b'\x82\xa0'), [('Unknown', '\\x82\\xa0')])
        self.assertEqual(kinds(b'x\x82'), [('Identifier', 'x'), ('Unknown', '\\x82')])
        self.assertEqual(kinds(b'\x82\x00\xa0'), [('Unknown', '\\x82')])
        self.assertEqual(kinds('😀'.encode(), encoding='utf-8'),
                         [('Unknown', '\\xf0\\x9f\\x98\\x80')])
        self.assertEqual(kinds(b'\xc0\x80', encoding='utf-8'),
                         [('Unknown', '\\xc0'), ('Unknown', '\\x80')])

    def test_keyword_hash(self):
        self.assertEqual(kinds(b'end1'), [('Identifier', 'end1')])
        self.assertEqual(kinds(b'Beginning'), [('Identifier', 'Beginning')])
        self.assertEqual(kinds(b'BEGIN'), [('Keyword', 'BEGIN')])
        self.assertEqual(kinds(b'begin\xe9'), [('Keyword', 'begin'), ('Unknown', '\\xe9')])

    def test_symbols(self):
        self.assertEqual([t for _, t in kinds(b':=<><=>=..(..)@@//x')],
                         [':=', '<>', '<=', '>=', '..', '(.', '.)', '@@', '//x'])


class Ini(unittest.TestCase):
    def k(self, data):
        return kinds(data, 'INI')

    def test_examples(self):
        self.assertEqual(self.k(b'; Syntax highlighting'), [('Comment', '; Syntax highlighting')])
        self.assertEqual(self.k(b'x=a ; b'),
                         [('Key', 'x'), ('Symbol', '='), ('Text', 'a'), ('Space', ' '),
                          ('Text', ';'), ('Space', ' '), ('Text', 'b')])
        self.assertEqual(self.k(b'[Section]'), [('Section', '[Section]')])
        self.assertEqual(self.k(b'[Sec'), [('Section', '[Sec')])
        self.assertEqual(self.k(b' [S]'), [('Space', ' '), ('Text', '['), ('Text', 'S'), ('Text', ']')])
        self.assertEqual(self.k(b'Key=value')[2:], [('Text', c) for c in 'value'])
        self.assertEqual(self.k(b'String="Arial"')[2], ('String', '"Arial"'))
        self.assertEqual(self.k(b'x=1.5e3')[2], ('Number', '1.5e3'))
        self.assertEqual(self.k(b'123=4'), [('Key', '123'), ('Symbol', '='), ('Number', '4')])
        self.assertEqual(self.k(b'  Key=1'),
                         [('Space', '  '), ('Text', 'K'), ('Text', 'e'), ('Text', 'y'),
                          ('Symbol', '='), ('Number', '1')])
        self.assertEqual(self.k(b'just a key'), [('Key', 'just a key')])

    def test_strings(self):
        self.assertEqual(self.k(b"x='a''b'")[2:], [('String', "'a'"), ('String', "'b'")])
        self.assertEqual(self.k(b'x="""x"')[2:], [('String', '"""x"')])
        self.assertEqual(self.k(b'x="')[2:], [('String', '"')])
        self.assertEqual(self.k(b'x="""')[2:], [('String', '"""')])
        self.assertEqual(self.k(b'"ab')[0:], [('String', '"ab')])

    def test_double_byte_after_first_column(self):
        self.assertEqual(self.k(b'x=\x82\xa0')[2:], [('Text', '\\x82'), ('Text', '\\xa0')])


if __name__ == '__main__':
    unittest.main()
