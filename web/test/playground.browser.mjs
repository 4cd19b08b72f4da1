// The playground in a real browser (Debian's chromium through
// playwright-core), opened from file:// as a reader would open it: typing
// colours the text live, the language, the theme's light and dark pages and
// the line numbers change what is shown, the copy buttons copy the HTML and
// the stylesheet, and a 1 MB file renders (the time it took is printed).
// With CORVANE_SCREENSHOTS=DIR it saves the page in light and dark there.
// Exit 77 (skipped) without playwright-core or chromium.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, writeFileSync, copyFileSync, mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { pathToFileURL } from 'node:url';
import { corvane, dist } from './module.mjs';
import { root, benchInputs } from './inputs.mjs';

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  console.log('playwright-core is not installed (npm ci in web/): skipped');
  process.exit(77);
}
const browserPath = process.env.CORVANE_CHROMIUM || ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find(existsSync);
if (!browserPath) {
  console.log('chromium not found: skipped');
  process.exit(77);
}

// The page and its module in a folder of their own, as a reader gets them.
const folder = mkdtempSync(join(tmpdir(), 'corvane-playground-'));
copyFileSync(join(root, 'web', 'playground', 'index.html'), join(folder, 'index.html'));
copyFileSync(join(dist, 'corvane.js'), join(folder, 'corvane.js'));

// The colour a span of the attribute's class shows, as style attributes write it.
function expectedColour(code, language, theme, cls) {
  const html = corvane.highlight(code, { language, theme, inlineStyles: true });
  const classes = corvane.highlight(code, { language, theme });
  // The n-th span of the class is the n-th styled span.
  const spans = [...classes.matchAll(/<span class="([^"]+)">/g)].map((m) => m[1]);
  const styles = [...html.matchAll(/<span style="([^"]+)">/g)].map((m) => m[1]);
  const style = styles[spans.indexOf(cls)];
  const hex = /(?:^|;)color:#([0-9A-F]{6})/.exec(style)[1];
  const [r, g, b] = [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return `rgb(${r}, ${g}, ${b})`;
}

const browser = await chromium.launch({ executablePath: browserPath, headless: true, args: ['--no-sandbox'] });
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, colorScheme: 'light' });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  // What the copy buttons copy.
  await page.addInitScript(() => {
    window.copied = [];
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: async (t) => { window.copied.push(t); } } });
  });
  await page.goto(pathToFileURL(join(folder, 'index.html')).href);
  await page.waitForSelector('body[data-ready="1"]', { timeout: 10000 });
  // Drawn since `before`, and no conversion still due (typing schedules one per frame).
  const rendered = async (before) =>
    page.waitForFunction(
      (n) => Number(document.body.dataset.rendered) > n && document.body.dataset.pending !== '1',
      before);
  const count = () => page.evaluate(() => Number(document.body.dataset.rendered));
  const colourOf = (selector) => page.$eval(selector, (e) => getComputedStyle(e).color);

  // Typing colours live; the language comes from the first line.
  let n = await count();
  await page.fill('#code', '');
  await page.type('#code', '#!/usr/bin/perl\nmy $x = "text"; # note\n');
  await rendered(n);
  assert.equal(await page.textContent('#detected'), 'detected: PERL');
  const perl = '#!/usr/bin/perl\nmy $x = "text"; # note\n';
  assert.equal(await page.innerHTML('#output'), corvane.highlight(perl, { language: 'PERL', theme: 'default' }));
  assert.equal(await colourOf('#output .cv-comment'), expectedColour(perl, 'PERL', 'light', 'cv-comment'));

  // Another language chosen by hand.
  const cpp = 'int main() { return 0; } // done\n';
  await page.fill('#code', cpp);
  n = await count();
  await page.selectOption('#language', 'CPP');
  await rendered(n);
  const reserved = '#output .cv-reserved-word';
  assert.equal(await colourOf(reserved), expectedColour(cpp, 'CPP', 'light', 'cv-reserved-word'));

  // The dark page shows the pair's dark colours, with nothing converted again.
  await page.selectOption('#scheme', 'dark');
  assert.equal(await colourOf(reserved), expectedColour(cpp, 'CPP', 'dark', 'cv-reserved-word'));
  n = await count();
  await page.selectOption('#theme', 'high-contrast');
  await rendered(n);
  assert.equal(await colourOf(reserved), expectedColour(cpp, 'CPP', 'high-contrast-dark', 'cv-reserved-word'));
  await page.selectOption('#scheme', 'light');
  assert.equal(await colourOf(reserved), expectedColour(cpp, 'CPP', 'high-contrast-light', 'cv-reserved-word'));

  // Line numbers and the classic syntax.
  n = await count();
  await page.check('#numbers');
  await rendered(n);
  assert.equal(await page.$$eval('#output .cv-line', (l) => l.length), 1);
  n = await count();
  await page.selectOption('#syntax', 'classic');
  await rendered(n);
  assert.equal(await page.innerHTML('#output'),
    corvane.highlight(cpp, { language: 'CPP', theme: 'high-contrast', syntax: 'classic', lineNumbers: true }));

  // The copy buttons.
  await page.click('#copy-html');
  await page.click('#copy-css');
  const copied = await page.evaluate(() => window.copied);
  assert.deepEqual(copied, [
    corvane.highlight(cpp, { language: 'CPP', theme: 'high-contrast', syntax: 'classic', lineNumbers: true }),
    corvane.stylesheet('high-contrast', { language: 'CPP', syntax: 'classic' }),
  ]);

  // A 1 MB file, opened; its extension picks the language.
  await page.selectOption('#language', '');
  await page.uncheck('#numbers');
  await page.selectOption('#syntax', 'current');
  const big = benchInputs(1e6).find((i) => i.language === 'CPP') ||
    { bytes: Buffer.from(cpp.repeat(Math.ceil(1e6 / cpp.length))) };
  n = await count();
  const start = Date.now();
  await page.setInputFiles('#file', { name: 'big.hpp', mimeType: 'text/plain', buffer: big.bytes });
  await rendered(n);
  const wall = Date.now() - start;
  assert.equal(await page.textContent('#detected'), 'detected: CPP');
  const spans = await page.$$eval('#output span', (s) => s.length);
  assert.ok(spans > 10000, `${spans} spans`);
  await page.waitForSelector('body[data-open-ms]');
  const conversion = await page.evaluate(() => Number(document.body.dataset.renderMs));
  const shown = await page.evaluate(() => Number(document.body.dataset.openMs));
  console.log(`a file of ${big.bytes.length} bytes: converted in ${conversion.toFixed(0)} ms, read, converted and drawn in ${shown.toFixed(0)} ms` +
    ` (${wall} ms from the test's handing it over)`);

  if (process.env.CORVANE_SCREENSHOTS) {
    const shots = process.env.CORVANE_SCREENSHOTS;
    mkdirSync(shots, { recursive: true });
    await page.setInputFiles('#file', []);
    await page.selectOption('#theme', 'default');
    await page.selectOption('#language', '');
    await page.fill('#code', await readSample());
    await page.evaluate(() => new Promise(requestAnimationFrame));
    await page.waitForTimeout(100);
    for (const scheme of ['light', 'dark']) {
      await page.selectOption('#scheme', scheme);
      await page.screenshot({ path: join(shots, `playground-${scheme}.png`) });
    }
  }
  assert.deepEqual(errors, []);
  console.log('the playground works');
} finally {
  await browser.close();
  rmSync(folder, { recursive: true, force: true });
}

async function readSample() {
  return [
    '#include <vector>',
    '',
    '// The sum of the squares, as a template.',
    'template <class T>',
    'T SumOfSquares(const std::vector<T>& values) {',
    '  T sum{};',
    '  for (const T& v : values) sum += v * v;  /* no overflow check */',
    '  return sum;',
    '}',
    '',
    'int main() {',
    '  const auto s = R"(raw "string")";',
    '  return SumOfSquares(std::vector<int>{1, 2, 3}) == 14 ? 0 : 0x1;',
    '}',
    '',
  ].join('\n');
}
