// The npm package's API in Node: what each call returns, what it refuses,
// and that the packed package holds the files it names.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { corvane } from './module.mjs';
import { root } from './inputs.mjs';

const { highlight, createStream, highlightStream, languages, themes, stylesheet, languageOf, CorvaneError } = corvane;

test('highlight: html5 by default, with classes, in the current syntax', () => {
  assert.equal(highlight('int x; // hi\n', { language: 'cpp' }),
    '<pre class="corvane"><code><span class="cv-reserved-word">int </span>x<span class="cv-symbol">; </span>' +
    '<span class="cv-comment">// hi</span>\n</code></pre>\n');
});

test('highlight: every option reaches the library', () => {
  const code = 'begin\n  x := 1;\nend.\n';
  const cases = [
    [{ format: 'html' }, /<font /],
    [{ format: 'ansi' }, /\x1b\[/],
    [{ full: true }, /^<!DOCTYPE html>/],
    [{ lineNumbers: true }, /cv-line/],
    [{ inlineStyles: true }, /style="/],
    [{ theme: 'high-contrast-dark', inlineStyles: true }, /style="/],
    [{ theme: 'dark', format: 'ansi' }, /\x1b\[/],
  ];
  const plain = highlight(code, { language: 'pascal' });
  for (const [options, pattern] of cases) {
    const out = highlight(code, { language: 'pascal', ...options });
    assert.match(out, pattern, JSON.stringify(options));
    assert.notEqual(out, plain, JSON.stringify(options));
  }
  // The classic syntax knows fewer words than the current one.
  const current = highlight('auto x = nullptr;\n', { language: 'cpp', syntax: 'current' });
  const classic = highlight('auto x = nullptr;\n', { language: 'cpp', syntax: 'classic' });
  assert.notEqual(current, classic);
});

test('highlight: bytes in, bytes out, in either encoding', () => {
  // "日本" in Shift-JIS inside a C++ string.
  const sjis = Uint8Array.from([0x22, 0x93, 0xfa, 0x96, 0x7b, 0x22, 0x0a]);
  const out = highlight(sjis, { language: 'cpp', encoding: 'shift_jis' });
  assert.ok(out instanceof Uint8Array);
  assert.ok(Buffer.from(out).includes(Buffer.from([0x93, 0xfa, 0x96, 0x7b])));
  const utf8 = highlight(new TextEncoder().encode('"日本"\n'), { language: 'cpp' });
  assert.equal(new TextDecoder().decode(utf8), highlight('"日本"\n', { language: 'cpp' }));
});

test('failures are CorvaneErrors with the library\'s messages', () => {
  const cases = [
    [['x', { language: 'cobol' }], /^unknown language "cobol"; valid names are:\n  BORLANDFORM/],
    [['a\nb\0', { language: 'cpp' }], /^the text holds a NUL byte in line 2; /],
    [['x', { language: 'cpp', theme: 'sepia' }], /^unknown theme "sepia"; the built-in themes are:\n/],
    [['x', { language: 'cpp', format: 'rtf' }], /^the format "rtf" is not one of html, html5 and ansi$/],
    [['x', { language: 'cpp', syntax: 'new' }], /^the syntax "new" is not one of classic and current$/],
    [['x', { language: 'cpp', encoding: 'latin1' }], /^the encoding "latin1" is not one of/],
  ];
  for (const [args, message] of cases)
    assert.throws(() => highlight(...args), (e) => e instanceof CorvaneError && message.test(e.message), String(message));
  for (const args of [['x'], ['x', {}], [42, { language: 'cpp' }], ['x', { language: 'cpp', theme: 3 }]])
    assert.throws(() => highlight(...args), TypeError);
  // A failure leaves the module as it was.
  assert.match(highlight('x', { language: 'cpp' }), /^<pre/);
});

test('a stream writes what one call writes, however the text is cut', () => {
  const text = 'unit A;\r\ninterface\r\n{ comment\r\n still }\r\nconst s = \'日本\';\r\nend.';
  const whole = highlight(text, { language: 'pascal' });
  for (const size of [1, 2, 3, 7, 1000]) {
    const stream = createStream({ language: 'pascal' });
    let out = '';
    for (let at = 0; at < text.length; at += size) out += stream.write(text.slice(at, at + size));
    out += stream.end();
    assert.equal(out, whole, `pieces of ${size}`);
    assert.throws(() => stream.write('x'), /the stream has ended/);
  }
  // A surrogate pair cut between two pieces.
  const emoji = '"😀"\n';
  const stream = createStream({ language: 'cpp' });
  assert.equal(stream.write(emoji.slice(0, 2)) + stream.write(emoji.slice(2)) + stream.end(),
    highlight(emoji, { language: 'cpp' }));
  assert.throws(() => createStream({ language: 'cobol' }), CorvaneError);
  const failing = createStream({ language: 'cpp' });
  assert.throws(() => failing.write('a\n\0'), /NUL byte in line 2/);
  assert.throws(() => failing.end(), /the stream has ended/);
});

test('highlightStream is a TransformStream', async () => {
  const text = 'my $x = 1;\n# note\nprint $x;\n';
  const chunks = [text.slice(0, 5), text.slice(5, 12), text.slice(12)];
  const readable = new ReadableStream({
    start(controller) {
      for (const c of chunks) controller.enqueue(c);
      controller.close();
    },
  }).pipeThrough(highlightStream({ language: 'perl' }));
  let out = '';
  for await (const piece of readable) out += piece;
  assert.equal(out, highlight(text, { language: 'perl' }));
});

test('languages, themes, stylesheet and languageOf', () => {
  const list = languages();
  assert.equal(list.length, 13);
  const cpp = list.find((l) => l.name === 'CPP');
  assert.ok(cpp.aliases.includes('c++') && cpp.extensions.includes('.cpp'));
  const names = themes().map((t) => t.name);
  assert.deepEqual(names.slice(0, 4), ['default', 'high-contrast', 'colour-safe', 'classic']);
  assert.deepEqual(themes()[0], { name: 'default', description: themes()[0].description, light: 'light', dark: 'dark' });
  const css = stylesheet('default', { language: 'cpp' });
  assert.match(css, /prefers-color-scheme:dark/);
  assert.match(css, /\.cv-comment/);
  assert.doesNotMatch(stylesheet('light', { language: 'cpp' }), /prefers-color-scheme/);
  assert.notEqual(stylesheet('light', { language: 'cpp' }), stylesheet('light', { language: 'perl' }));
  assert.throws(() => stylesheet('default'), TypeError);
  assert.throws(() => stylesheet('nope', { language: 'cpp' }), CorvaneError);
  const cases = [
    [['main.PAS'], 'PASCAL'], [['a/b/x.hpp'], 'CPP'], [['page.htm'], 'HTML'], [['notes.txt'], null],
    [['script', '#!/usr/bin/env perl'], 'PERL'], [['run', '#!/usr/bin/env node'], 'JAVASCRIPT'],
    [['', '<?xml version="1.0"?>'], 'XML'], [['', '<!DOCTYPE html>'], 'HTML'], [['', '<?php echo 1;'], 'PHP'],
    [['x.', ''], null], [['dir.d/file', ''], null],
  ];
  for (const [args, want] of cases) assert.equal(languageOf(...args), want, JSON.stringify(args));
});

test('npm pack ships the module, the classic script and the types', () => {
  const out = execFileSync('npm', ['pack', '--dry-run', '--json'], { cwd: join(root, 'web'), encoding: 'utf8' });
  const files = JSON.parse(out)[0].files.map((f) => f.path).sort();
  assert.deepEqual(files, ['README.md', 'dist/corvane.d.ts', 'dist/corvane.js', 'dist/corvane.mjs', 'package.json']);
});
