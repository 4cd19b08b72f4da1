// The code blocks of an HTML page, coloured in place.
//
// Static-site tools write code as <pre><code class="language-X">...</code></pre>
// (also "lang-X", and "sourceCode X" as pandoc writes it, with the class on
// the <code> or on the <pre>). The page is read with the tokenizing rules
// browsers use (comments, scripts, styles, titles, text areas, attribute
// values and SVG's CDATA are never mistaken for markup), and only three
// things change: each block's text, the block's <pre> gains the class
// "corvane", and one <style data-corvane> element holds the stylesheet of
// the languages the page uses. Every other byte stays as it was.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/convert.h"

namespace corvane {

// A <pre><code> block as found in a page; offsets are bytes of the page.
struct CodeBlock {
  std::size_t preStart = 0;      // at "<pre"
  std::size_t contentStart = 0;  // just past the <code> start tag
  std::size_t contentEnd = 0;    // at "</code"
  long long line = 1;            // of "<pre", from 1
  // The language as the page names it; empty when it names none.
  std::string language;
  // Named by "language-X", "lang-X" or "sourceCode X"; else X is the one
  // class of the <pre> (as pandoc writes a block it does not colour), which
  // counts only when X is a language Corvane knows.
  bool explicitName = false;
  std::string text;  // the block's text, character references decoded
  // Why the block cannot be read as plain text (markup other than inline
  // elements inside it, a character reference not known, ...); else empty.
  std::string refusal;
  // Where the <pre> start tag takes the class "corvane".
  std::size_t classAt = 0;   // insert here
  std::size_t classEnd = 0;  // replace up to here (an unquoted class value)
  std::string classText;     // what goes there, "corvane" to be added
};

// The blocks of the page, in page order.
std::vector<CodeBlock> FindCodeBlocks(std::string_view page);

// A block's text with the tags removed and the character references
// decoded, as a browser reads it (CR LF and CR are line feeds). Sets why
// and returns nothing when that cannot be told exactly.
std::string DecodeBlockText(std::string_view markup, std::string& why);

struct BlockOutcome {
  long long line = 0;
  std::string language;
  enum class Kind { Converted, UnknownLanguage, Refused } kind = Kind::Converted;
  std::string why;  // for UnknownLanguage and Refused
};

struct HighlightedPage {
  std::string page;
  bool changed = false;
  std::vector<BlockOutcome> blocks;  // those the page names a language for
};

// The page with its code blocks coloured as html5 (options.format and
// options.full are ignored). A page that is not UTF-8 is left as it is, with
// its reason in `refusal`.
HighlightedPage HighlightCodeBlocks(std::string_view page, const ConvertOptions& options,
                                    std::string* refusal = nullptr);

}  // namespace corvane
