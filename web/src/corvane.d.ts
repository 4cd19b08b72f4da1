// Types of the corvane package (dist/corvane.mjs).

export type Format = 'html5' | 'html' | 'ansi';
export type Syntax = 'classic' | 'current';
export type TextEncodingName = 'utf-8' | 'shift_jis';

export interface HighlightOptions {
  /** An instance name ("CPP"), a language name ("ObjectPascal") or an alias ("pas"). */
  language: string;
  /** Default "html5". */
  format?: Format;
  /** A built-in theme or pair ("default", "high-contrast", "classic", ...); default: the format's own. */
  theme?: string;
  /** Default "current". */
  syntax?: Syntax;
  /** html5: line numbers that are not copied with the code. */
  lineNumbers?: boolean;
  /** A complete document rather than a fragment. */
  full?: boolean;
  /** html5: style attributes instead of classes. */
  inlineStyles?: boolean;
  /** false: no background colour behind the tokens. Default true. */
  background?: boolean;
  /** Of code given as bytes; default: UTF-8 when valid, else Shift-JIS. */
  encoding?: TextEncodingName;
}

export interface StreamOptions extends HighlightOptions {
  /** Output as bytes rather than a string. */
  bytes?: boolean;
}

export interface Stream<Out extends string | Uint8Array> {
  /** The output of the lines complete so far. */
  write(piece: string | Uint8Array): Out;
  /** The rest of the output; the stream cannot be written any more. */
  end(): Out;
}

export interface Language {
  name: string;
  language: string;
  aliases: string[];
  extensions: string[];
}

export interface ThemeInfo {
  name: string;
  description: string;
  /** Of a pair: its light and dark members. */
  light?: string;
  dark?: string;
}

/** A failure of the library; the message is the library's own. */
export class CorvaneError extends Error {}

export function highlight(code: string, options: HighlightOptions): string;
export function highlight(code: Uint8Array, options: HighlightOptions): Uint8Array;
export function createStream(options: StreamOptions & { bytes: true }): Stream<Uint8Array>;
export function createStream(options: StreamOptions): Stream<string>;
export function highlightStream(options: HighlightOptions): TransformStream<string | Uint8Array, string>;
export function languages(): Language[];
export function themes(): ThemeInfo[];
export function stylesheet(theme?: string, options?: { language: string; syntax?: Syntax }): string;
/** The instance name of the language of a file, by extension, else by first line; null if neither tells. */
export function languageOf(fileName?: string, firstLine?: string): string | null;
