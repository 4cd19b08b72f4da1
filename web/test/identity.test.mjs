// The module writes what the native library writes, byte for byte: every
// golden input in every format, syntax and theme, the benchmark's kind of
// input, and seeded random text in UTF-8 and Shift-JIS; one call or a
// stream fed in random pieces. The native side is web/corvane_wasm.cpp
// built into the ordinary build (corvane_web_reference, named by
// CORVANE_WEB_REFERENCE).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { corvane } from './module.mjs';
import { goldenInputs, benchInputs, randomText, random } from './inputs.mjs';

const reference = process.env.CORVANE_WEB_REFERENCE;
const skip = reference ? false : 'CORVANE_WEB_REFERENCE names no native reference';
const formats = ['html', 'html5', 'ansi'];
const syntaxes = ['classic', 'current'];
const themes = ['', ...corvane.themes().map((t) => t.name)];
const encodings = [undefined, 'utf-8', 'shift_jis'];
const encodingCode = { undefined: -1, 'shift_jis': 0, 'utf-8': 1 };

function flagsOf(o) {
  return (o.lineNumbers ? 1 : 0) | (o.full ? 2 : 0) | (o.inlineStyles ? 4 : 0) | (o.background === false ? 8 : 0);
}

// The native outputs of the cases, in one run of the reference.
function native(cases) {
  const records = [];
  for (const { bytes, options: o } of cases) {
    const fields = [o.language, o.format, o.theme, o.syntax, flagsOf(o), encodingCode[o.encoding], bytes.length];
    records.push(Buffer.from(fields.join('\0') + '\0', 'latin1'), bytes);
  }
  const run = spawnSync(reference, { input: Buffer.concat(records), maxBuffer: 2 ** 31 });
  assert.equal(run.status, 0, `the reference failed: ${run.stderr}`);
  const out = [];
  let at = 0;
  while (at < run.stdout.length) {
    const eol = run.stdout.indexOf(10, at);
    const [failed, size] = run.stdout.subarray(at, eol).toString().split(' ').map(Number);
    out.push({ failed: failed === 1, bytes: run.stdout.subarray(eol + 1, eol + 1 + size) });
    at = eol + 1 + size;
  }
  assert.equal(out.length, cases.length);
  return out;
}

function wasm(bytes, options) {
  try {
    return { failed: false, bytes: Buffer.from(corvane.highlight(bytes, options)) };
  } catch (e) {
    assert.equal(e.name, 'CorvaneError', e.stack);
    return { failed: true, bytes: Buffer.from(e.message) };
  }
}

function compare(cases, run = wasm) {
  const expected = native(cases);
  let differ = 0;
  cases.forEach((c, i) => {
    const got = run(c.bytes, c.options);
    if (got.failed === expected[i].failed && got.bytes.equals(expected[i].bytes)) return;
    if (++differ > 5) return;
    const at = [...got.bytes].findIndex((b, k) => b !== expected[i].bytes[k]);
    assert.fail(`${c.name} ${JSON.stringify(c.options)}: the module's output differs from byte ${at}` +
      ` (failed: ${got.failed} / ${expected[i].failed}, sizes ${got.bytes.length} / ${expected[i].bytes.length}):\n` +
      `module: ${JSON.stringify(got.bytes.subarray(Math.max(0, at - 40), at + 80).toString('latin1'))}\n` +
      `native: ${JSON.stringify(expected[i].bytes.subarray(Math.max(0, at - 40), at + 80).toString('latin1'))}`);
  });
  return cases.length;
}

function options(language, i, extra = {}) {
  return {
    language, format: 'html5', theme: '', syntax: 'current', encoding: encodings[i % 3],
    lineNumbers: (i & 1) !== 0, full: (i & 2) !== 0, inlineStyles: (i & 4) !== 0, background: (i & 8) === 0,
    ...extra,
  };
}

test('every golden input in every format, syntax and theme', { skip }, () => {
  const cases = [];
  let i = 0;
  for (const input of goldenInputs())
    for (const format of formats)
      for (const syntax of syntaxes)
        for (const theme of themes)
          cases.push({ name: input.name, bytes: input.bytes, options: options(input.language, i++, { format, syntax, theme }) });
  assert.ok(compare(cases) > 10000);
});

test('the benchmark\'s inputs', { skip }, () => {
  const cases = [];
  for (const input of benchInputs(Number(process.env.CORVANE_WEB_INPUT_BYTES || 1 << 20)))
    for (const format of formats)
      for (const syntax of syntaxes)
        cases.push({ name: input.name, bytes: input.bytes, options: options(input.language, 0, { format, syntax }) });
  assert.ok(cases.length >= 6 * 7);
  compare(cases);
});

test('random text in UTF-8 and Shift-JIS', { skip }, () => {
  const cases = [];
  let seed = 1;
  for (const { name } of corvane.languages())
    for (const encoding of ['utf-8', 'shift_jis'])
      for (const format of formats) {
        const bytes = randomText(seed, 20000, encoding);
        cases.push({ name: `random ${seed} ${encoding}`, bytes,
          options: options(name, seed, { format, syntax: syntaxes[seed % 2], encoding: seed % 4 ? encoding : undefined }) });
        ++seed;
      }
  compare(cases);
});

test('failures carry the native messages', { skip }, () => {
  const bytes = Buffer.from('a\r\nb\0c');
  compare([
    { name: 'unknown language', bytes, options: options('COBOL', 1) },
    { name: 'a NUL byte', bytes, options: options('cpp', 1) },
    { name: 'unknown theme', bytes: Buffer.from('x'), options: options('cpp', 1, { theme: 'sepia' }) },
    { name: 'a theme file', bytes: Buffer.from('x'), options: options('cpp', 1, { theme: '/no/such.theme' }) },
    { name: 'rtf', bytes: Buffer.from('x'), options: options('cpp', 1, { format: 'rtf' }) },
    { name: 'syntax', bytes: Buffer.from('x'), options: options('cpp', 1, { syntax: 'modern' }) },
  ]);
});

// The stream, fed in random pieces (a CR LF split between two of them
// included), writes what one native call writes.
test('a stream in random pieces', { skip }, () => {
  const next = random(7);
  const cases = [];
  const inputs = [...benchInputs(1 << 18), ...corvane.languages().map(({ name }, i) => ({
    language: name, name: `random ${name}`, bytes: Buffer.concat([randomText(100 + i, 30000, i % 2 ? 'utf-8' : 'shift_jis'), Buffer.from('\r')]),
    encoding: i % 2 ? 'utf-8' : 'shift_jis',
  }))];
  for (const [i, input] of inputs.entries())
    for (const format of formats)
      cases.push({ name: input.name, bytes: input.bytes,
        options: options(input.language, i, { format, encoding: input.encoding || 'utf-8' }) });
  compare(cases, (bytes, o) => {
    const stream = corvane.createStream({ ...o, bytes: true });
    const parts = [];
    for (let at = 0; at < bytes.length;) {
      const size = next() < 0.3 ? 1 + Math.floor(next() * 3) : 1 + Math.floor(next() * 8192);
      parts.push(stream.write(bytes.subarray(at, at + size)));
      at += size;
    }
    parts.push(stream.end());
    return { failed: false, bytes: Buffer.concat(parts) };
  });
});
