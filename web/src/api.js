// The package's API over the module's C functions (web/corvane_wasm.cpp).
// web/tools/bundle.mjs puts it after the Emscripten glue (CorvaneWasm) and
// the packed module (WASM_GZIP_BASE64); `wasm` is the instance, set once
// before any call.

async function instantiate() {
  const packed = Uint8Array.from(atob(WASM_GZIP_BASE64), (c) => c.charCodeAt(0));
  const inflated = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
  const wasmBinary = new Uint8Array(await new Response(inflated).arrayBuffer());
  return CorvaneWasm({ wasmBinary });
}

// A failure of the library; the message is the library's own.
class CorvaneError extends Error {
  constructor(message) {
    super(message);
    this.name = 'CorvaneError';
  }
}

const encoder = new TextEncoder();
const FLAG_LINE_NUMBERS = 1;
const FLAG_FULL = 2;
const FLAG_INLINE_STYLES = 4;
const FLAG_NO_BACKGROUND = 8;
const ENCODINGS = { 'shift_jis': 0, 'shift-jis': 0, 'sjis': 0, 'cp932': 0, 'utf-8': 1, 'utf8': 1 };

// Copies bytes into the module's memory; the caller frees the pointer.
function put(bytes) {
  const ptr = wasm._cv_alloc(bytes.length);
  if (!ptr) throw new CorvaneError('out of memory for an input of ' + bytes.length + ' bytes');
  wasm.HEAPU8.set(bytes, ptr);
  return ptr;
}

function putText(text) {
  // Three bytes of UTF-8 at most per UTF-16 unit.
  const ptr = wasm._cv_alloc(text.length * 3);
  if (!ptr) throw new CorvaneError('out of memory for an input of ' + text.length + ' characters');
  const { written } = encoder.encodeInto(text, wasm.HEAPU8.subarray(ptr, ptr + text.length * 3));
  return [ptr, written];
}

function putString(text) {
  return put(encoder.encode(text + '\0'));
}

// The bytes of the last call's result, or its failure thrown.
function resultBytes(ptr) {
  const bytes = wasm.HEAPU8.subarray(ptr, ptr + wasm._cv_result_size());
  if (wasm._cv_failed()) throw new CorvaneError(new TextDecoder().decode(bytes));
  return bytes;
}

function resultText(ptr) {
  return new TextDecoder().decode(resultBytes(ptr));
}

function withStrings(strings, fn) {
  const ptrs = strings.map(putString);
  try {
    return fn(...ptrs);
  } finally {
    for (const p of ptrs) wasm._cv_free(p);
  }
}

function choices(options, what) {
  if (options === null || typeof options !== 'object')
    throw new TypeError(what + ' takes an options object with a language');
  const {
    language, format = 'html5', theme = '', syntax = 'current', lineNumbers = false,
    full = false, inlineStyles = false, background = true, encoding,
  } = options;
  if (typeof language !== 'string' || language === '')
    throw new TypeError(what + ' needs options.language, a language name such as "cpp"');
  for (const [name, value] of Object.entries({ format, theme, syntax }))
    if (typeof value !== 'string') throw new TypeError('options.' + name + ' is not a string');
  let code = -1;
  if (encoding !== undefined) {
    code = ENCODINGS[String(encoding).toLowerCase()];
    if (code === undefined)
      throw new CorvaneError('the encoding "' + encoding + '" is not one of utf-8 and shift_jis');
  }
  const flags = (lineNumbers ? FLAG_LINE_NUMBERS : 0) | (full ? FLAG_FULL : 0) |
    (inlineStyles ? FLAG_INLINE_STYLES : 0) | (background ? 0 : FLAG_NO_BACKGROUND);
  return { strings: [language, format, theme, syntax], flags, encoding: code };
}

// The coloured output of code. A string comes back as a string; bytes
// (a Uint8Array, in UTF-8 or Shift-JIS) come back as the output's bytes.
function highlight(code, options) {
  const c = choices(options, 'highlight');
  const text = typeof code === 'string';
  if (!text && !(code instanceof Uint8Array))
    throw new TypeError('highlight takes code as a string or a Uint8Array');
  const [ptr, size] = text ? putText(code) : [put(code), code.length];
  try {
    return withStrings(c.strings, (language, format, theme, syntax) => {
      const out = wasm._cv_highlight(ptr, size, language, format, theme, syntax, c.flags,
        text ? 1 : c.encoding);
      return text ? resultText(out) : resultBytes(out).slice();
    });
  } finally {
    wasm._cv_free(ptr);
  }
}

const streams = typeof FinalizationRegistry === 'function'
  ? new FinalizationRegistry((handle) => wasm._cv_stream_free(handle)) : null;

// A conversion fed in pieces (strings, or bytes in options.encoding, else
// UTF-8): write() gives the output of the lines complete so far, end() the
// rest. With options.bytes the output is bytes too.
function createStream(options) {
  const c = choices(options, 'createStream');
  const bytes = Boolean(options.bytes);
  let handle = withStrings(c.strings, (language, format, theme, syntax) =>
    wasm._cv_stream_begin(language, format, theme, syntax, c.flags, c.encoding < 0 ? 1 : c.encoding));
  if (!handle) resultBytes(0);
  const token = {};
  if (streams) streams.register(token, handle, token);
  const decoder = new TextDecoder();
  let heldUnit = '';  // a high surrogate whose pair is in the next piece
  const out = (ptr, last) => {
    if (bytes) return resultBytes(ptr).slice();
    return decoder.decode(resultBytes(ptr), { stream: !last });
  };
  const fail = (error) => {
    if (handle) {
      if (streams) streams.unregister(token);
      wasm._cv_stream_free(handle);
      handle = 0;
    }
    throw error;
  };
  const live = () => {
    if (!handle) throw new CorvaneError('the stream has ended');
  };
  return {
    write(piece) {
      live();
      let ptr;
      let size;
      if (typeof piece === 'string') {
        let text = heldUnit + piece;
        heldUnit = '';
        const last = text.charCodeAt(text.length - 1);
        if (last >= 0xd800 && last <= 0xdbff) {
          heldUnit = text[text.length - 1];
          text = text.slice(0, -1);
        }
        [ptr, size] = putText(text);
      } else if (piece instanceof Uint8Array) {
        [ptr, size] = [put(piece), piece.length];
      } else {
        throw new TypeError('write takes a string or a Uint8Array');
      }
      try {
        return out(wasm._cv_stream_write(handle, ptr, size), false);
      } catch (error) {
        return fail(error);
      } finally {
        wasm._cv_free(ptr);
      }
    },
    end() {
      live();
      let head = bytes ? new Uint8Array(0) : '';
      if (heldUnit) {
        // A lone high surrogate at the very end, as TextEncoder writes it.
        const [ptr, size] = putText(heldUnit);
        heldUnit = '';
        try {
          head = out(wasm._cv_stream_write(handle, ptr, size), false);
        } catch (error) {
          return fail(error);
        } finally {
          wasm._cv_free(ptr);
        }
      }
      const h = handle;
      handle = 0;
      if (streams) streams.unregister(token);
      const tail = out(wasm._cv_stream_end(h), true);
      if (bytes) {
        const all = new Uint8Array(head.length + tail.length);
        all.set(head);
        all.set(tail, head.length);
        return all;
      }
      return head + tail;
    },
  };
}

// The stream as a TransformStream, for pipeThrough.
function highlightStream(options) {
  const stream = createStream(options);
  return new TransformStream({
    transform(piece, controller) {
      const out = stream.write(piece);
      if (out.length) controller.enqueue(out);
    },
    flush(controller) {
      const out = stream.end();
      if (out.length) controller.enqueue(out);
    },
  });
}

// The offered languages: { name, language, aliases, extensions }.
function languages() {
  return JSON.parse(resultText(wasm._cv_languages())).map((l) => ({
    name: l.name,
    language: l.language,
    aliases: l.aliases ? l.aliases.split(',') : [],
    extensions: (l.filter.split('|')[1] || '').split(';').map((e) => e.replace(/^\*/, ''))
      .filter((e) => e.startsWith('.')),
  }));
}

// The built-in themes: the pairs (light and dark together) first.
function themes() {
  return JSON.parse(resultText(wasm._cv_themes()));
}

// The html5 stylesheet of a language in a theme (a pair by default).
function stylesheet(theme = '', options = {}) {
  if (typeof theme !== 'string') throw new TypeError('stylesheet takes a theme name');
  const c = choices({ format: 'html5', ...options, theme }, 'stylesheet');
  return withStrings([c.strings[0], theme, c.strings[3]], (language, t, syntax) =>
    resultText(wasm._cv_stylesheet(language, t, syntax, c.flags)));
}

// The language of a file: by its extension, else by its first line; null
// when neither tells.
function languageOf(fileName = '', firstLine = '') {
  const byName = withStrings([String(fileName)], (name) => resultText(wasm._cv_language_of(name)));
  if (byName) return byName;
  const line = String(firstLine);
  if (/^#!.*\bperl\b/.test(line)) return 'PERL';
  if (/^#!.*\b(node|nodejs|deno)\b/.test(line)) return 'JAVASCRIPT';
  if (/^#!.*\bphp\b/.test(line) || /^\s*<\?php/i.test(line)) return 'PHP';
  if (/^\s*<\?xml/i.test(line)) return 'XML';
  if (/^\s*<(!doctype\s+html|html)\b/i.test(line)) return 'HTML';
  if (/^\s*\[[^\]]+\]\s*$/.test(line)) return 'INI';
  return null;
}
