// Speed of the web module in Node on the benchmark's kind of input, beside
// highlight.js, Prism and Shiki in the same Node when a folder with them
// installed is given (never the package's own dependencies):
//   mkdir /tmp/peers && (cd /tmp/peers && npm install highlight.js prismjs shiki)
//   node web/bench/speed.mjs [--peers /tmp/peers] [--mb 4] [--runs 5]
// Prints a Markdown table of MB/s (10^6 bytes of input per second, median of
// interleaved runs).
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { corvane } from '../test/module.mjs';
import { benchInputs } from '../test/inputs.mjs';

const args = process.argv.slice(2);
const arg = (name, value) => {
  const i = args.indexOf(name);
  return i < 0 ? value : args[i + 1];
};
const mb = Number(arg('--mb', '4'));
const runs = Number(arg('--runs', '5'));
const peersDir = arg('--peers', '');

const names = {
  CPP: ['cpp', 'cpp', 'cpp'], PERL: ['perl', 'perl', 'perl'],
  JAVASCRIPT: ['javascript', 'javascript', 'javascript'], XML: ['xml', 'markup', 'xml'],
  HTML: ['xml', 'markup', 'html'], INI: ['ini', 'ini', 'ini'], PASCAL: ['delphi', 'pascal', 'pascal'],
  JAVA: ['java', 'java', 'java'],
};

const inputs = benchInputs(mb * 1e6).map((i) => ({ ...i, text: i.bytes.toString('utf8') }));
const tools = [['Corvane (wasm, html5)', (input) => corvane.highlight(input.text, { language: input.language })]];
if (peersDir) {
  const require = createRequire(join(peersDir, 'package.json'));
  const hljs = require('highlight.js');
  tools.push(['highlight.js', (input) => hljs.highlight(input.text, { language: names[input.language][0] }).value]);
  const Prism = require('prismjs');
  require('prismjs/components/')(['cpp', 'perl', 'ini', 'pascal', 'java']);
  tools.push(['Prism', (input) => {
    const n = names[input.language][1];
    return Prism.highlight(input.text, Prism.languages[n], n);
  }]);
  const shiki = await import(pathToFileURL(require.resolve('shiki')).href);
  const highlighter = await shiki.createHighlighter({
    themes: ['github-light'], langs: [...new Set(Object.values(names).map((n) => n[2]))],
  });
  tools.push(['Shiki', (input) => highlighter.codeToHtml(input.text, { lang: names[input.language][2], theme: 'github-light' })]);
}

const times = new Map();
for (let round = 0; round < runs; ++round)
  for (const input of inputs)
    for (const [tool, run] of tools) {
      // Shiki takes seconds per megabyte: one run is enough to place it.
      if (tool === 'Shiki' && round > 0) continue;
      const start = process.hrtime.bigint();
      const out = run(input);
      const seconds = Number(process.hrtime.bigint() - start) / 1e9;
      if (typeof out !== 'string' || out.length < input.text.length) throw new Error(`${tool} gave no output`);
      const key = `${tool}\0${input.language}`;
      times.set(key, [...(times.get(key) || []), seconds]);
    }

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
console.log(`| language | MB | ${tools.map(([t]) => t).join(' | ')} |`);
console.log(`| --- | --- | ${tools.map(() => '---').join(' | ')} |`);
for (const input of inputs) {
  const cells = tools.map(([tool]) => (input.bytes.length / 1e6 / median(times.get(`${tool}\0${input.language}`))).toFixed(1));
  console.log(`| ${input.language} | ${(input.bytes.length / 1e6).toFixed(1)} | ${cells.join(' | ')} |`);
}
