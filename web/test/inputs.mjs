// Inputs of the web module's checks and benchmark: the golden files, text
// made like the benchmark's (real installed source of each language,
// concatenated in sorted path order, files with a NUL left out, cut at a line
// end) and seeded random text in UTF-8 and Shift-JIS.
import { readdirSync, readFileSync, statSync, existsSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

// Every golden input: { language, name, bytes }.
export function goldenInputs() {
  const out = [];
  for (const dir of ['tests/golden', 'tests/golden-current']) {
    for (const instance of readdirSync(join(root, dir)).sort()) {
      const folder = join(root, dir, instance);
      if (!statSync(folder).isDirectory()) continue;
      for (const file of readdirSync(folder).sort()) {
        if (!file.endsWith('.in')) continue;
        // SEHTML, the window's own HTML page, is the HTML scanner.
        const language = instance === 'SEHTML' ? 'HTML' : instance;
        out.push({ language, name: `${dir}/${instance}/${file}`, bytes: readFileSync(join(folder, file)) });
      }
    }
  }
  return out;
}

function walk(dir, keep, files, depth = 0) {
  let entries;
  try {
    entries = readdirSync(dir, { withFileTypes: true });
  } catch {
    return;
  }
  for (const e of entries.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0))) {
    const path = join(dir, e.name);
    if (e.isDirectory() && depth < 12) walk(path, keep, files, depth + 1);
    else if (e.isFile() && keep(e.name)) files.push(path);
  }
}

const ends = (...exts) => (name) => exts.some((x) => name.endsWith(x));
const sources = {
  CPP: () => { const f = []; walk('/usr/include', ends('.h', '.hpp', '.hh', '.hxx'), f); return f; },
  PERL: () => { const f = []; walk('/usr/share/perl', ends('.pm', '.pl'), f); return f; },
  JAVASCRIPT: () => { const f = []; walk('/usr/share/nodejs', ends('.js'), f); walk('/usr/lib/node_modules', ends('.js'), f); return f; },
  XML: () => { const f = []; walk('/usr/share', ends('.xml'), f); return f; },
  HTML: () => { const f = []; walk('/usr/share', ends('.html', '.htm'), f); return f; },
  INI: () => { const f = []; walk('/usr/share', ends('.ini', '.desktop', '.conf', '.cfg'), f); walk('/etc', ends('.ini', '.conf', '.cfg'), f); return f; },
  PASCAL: () => { const f = []; walk('/usr/share/fpcsrc', ends('.pp', '.pas', '.inc'), f); return f; },
};

// Up to `size` bytes of real source for each language that has some here:
// { language, name, bytes }.
export function benchInputs(size) {
  const out = [];
  for (const [language, list] of Object.entries(sources)) {
    const parts = [];
    let total = 0;
    for (const file of list()) {
      if (total >= size) break;
      let bytes;
      try {
        bytes = readFileSync(file);
      } catch {
        continue;
      }
      if (bytes.includes(0)) continue;
      parts.push(bytes);
      total += bytes.length;
    }
    if (total) out.push({ language, name: `bench ${language}`, bytes: cutAtLineEnd(Buffer.concat(parts), size) });
  }
  // Java: the JDK's own sources, read out of its src.zip by Python's zipfile.
  const zip = ['/usr/lib/jvm/openjdk-17/src.zip', '/usr/lib/jvm/java-17-openjdk-amd64/lib/src.zip'].find(existsSync);
  if (zip) {
    const script = 'import sys, zipfile\n' +
      'z = zipfile.ZipFile(sys.argv[1]); total = 0\n' +
      'for n in sorted(x for x in z.namelist() if x.endswith(".java")):\n' +
      '    b = z.read(n)\n' +
      '    if 0 in b: continue\n' +
      '    sys.stdout.buffer.write(b); total += len(b)\n' +
      '    if total >= int(sys.argv[2]): break\n';
    try {
      const bytes = execFileSync('python3', ['-c', script, zip, String(size)], { maxBuffer: 1 << 30 });
      if (bytes.length) out.push({ language: 'JAVA', name: 'bench JAVA', bytes: cutAtLineEnd(bytes, size) });
    } catch {
      // No Python: no Java input.
    }
  }
  return out;
}

function cutAtLineEnd(bytes, size) {
  if (bytes.length <= size) return bytes;
  const end = bytes.lastIndexOf(10, size - 1);
  return bytes.subarray(0, end > 0 ? end + 1 : size);
}

// A small seeded generator, so a failure shows again.
export function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const pieces = ['{', '}', '(', ')', '<', '>', '"', "'", '`', '/', '*', '//', '/*', '*/', '#', '$', '@',
  '\\', '=', ';', ':', ',', '.', '-', '+', '%', '&', '[', ']', '?', '!', '|', '~', '^', ' ', '  ',
  '\t', '\n', '\r\n', '\r', '<!--', '-->', '<?', '?>', '<%', 'begin', 'end', 'if', 'class', 'int',
  'function', 'var', 'my', 'sub', 'print', 'qw', '<<EOF', 'EOF', 'R"(', ')"', '0x1F', '1.5e3',
  '{$', '(*', '*)', 'TForm', 'object', 'Name', '[Setup]', 'a', 'Z', '_x9', '&amp;', 'CDATA[',
  "r'", '"""', '${', 'END', 'dim', 'rem', '&&', '#define', '#include'];

// Random text of about `size` bytes: tokens of many languages, bytes of
// every value, and characters of the encoding ('utf-8' or 'shift_jis').
export function randomText(seed, size, encoding) {
  const next = random(seed);
  const out = [];
  let total = 0;
  while (total < size) {
    const r = next();
    let b;
    if (r < 0.6) b = Buffer.from(pieces[Math.floor(next() * pieces.length)], 'latin1');
    else if (r < 0.75) b = Buffer.from([0x20 + Math.floor(next() * 95)]);
    else if (r < 0.92) {
      if (encoding === 'utf-8') {
        const cp = [0xe9, 0x3042, 0x65e5, 0x1f600, 0xfeff, 0x85, 0x2028, 0xfffe][Math.floor(next() * 8)];
        b = Buffer.from(String.fromCodePoint(cp), 'utf8');
      } else {
        // A lead byte and a trail byte, sometimes a lone lead or a half-width kana.
        const lead = [0x81, 0x82, 0x83, 0x88, 0x9f, 0xe0, 0xea, 0xfc][Math.floor(next() * 8)];
        const trail = [0x40, 0x5c, 0x7e, 0x80, 0x9f, 0xa0, 0xfc, 0x22, 0x27][Math.floor(next() * 9)];
        b = next() < 0.1 ? Buffer.from([0xa1 + Math.floor(next() * 60)]) : Buffer.from([lead, trail]);
      }
    } else {
      // Any byte but NUL, which every conversion refuses.
      b = Buffer.from([1 + Math.floor(next() * 255)]);
    }
    out.push(b);
    total += b.length;
  }
  return Buffer.concat(out);
}
