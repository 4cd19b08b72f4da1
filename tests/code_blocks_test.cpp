/*
 * Checks how code blocks in an HTML page are found, decoded and replaced by coloured markup while
 * the rest of the page stays as it was. FindCodeBlocks is tested for which pre and code pairs
 * count and what language they name, DecodeBlockText for the plain text behind their markup, and
 * HighlightCodeBlocks for the rewritten page and the outcome it reports for a block. The same page
 * of misleading markup serves both the search and the rewrite. Expected colouring is built with
 * ConvertToHtml from the decoded text, so the page rewrite is held to the output of the direct
 * conversion.
 */
#include "app/code_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

struct Found {
  std::string language;
  std::string text;
};

// Copies language and text into strings of its own, so a test can compare results without holding
// on to the blocks or the page.
std::vector<Found> Blocks(std::string_view page) {
  std::vector<Found> found;
  for (const CodeBlock& b : FindCodeBlocks(page)) found.push_back({b.language, b.text});
  return found;
}

// Markup that looks like a block but is text, a comment or an attribute to
// a browser; the one real block is last.
constexpr std::string_view kHostile =
    "<!DOCTYPE html><html><head><title><pre><code class=\"language-cpp\">t</code></pre></title>\n"
    "<script>var s = '<pre><code class=\"language-cpp\">s</code></pre>';\n"
    "<!-- <script> </script> <pre><code class=\"language-cpp\">d</code></pre> --></script>\n"
    "<style>/* <pre><code class=\"language-cpp\">c</code></pre> */</style>\n"
    "<meta content='</head>'></head><body>\n"
    "<!-- <pre><code class=\"language-cpp\">x</code></pre> -->\n"
    "<div title='<pre><code class=\"language-cpp\">a</code></pre>' data-x=\"a>b\">\n"
    "<textarea><pre><code class=\"language-cpp\">x</code></pre></textarea>\n"
    "<noscript><pre><code class=\"language-cpp\">n</code></pre></noscript>\n"
    "<svg><![CDATA[<pre><code class=\"language-cpp\">]]><desc>x</desc></svg>\n"
    "<!---><pre><code class=\"language-js\">after an empty comment</code></pre>\n"
    "<pre class=x id=\"a>b\"><code class=\"language-cpp\">int a = 1 &lt; 2; &amp;&amp; &#x41;</code></pre>\n"
    "</div></body></html>\n";

TEST(CodeBlocks, OnlyRealBlocksAreFound) {
  const std::vector<Found> found = Blocks(kHostile);
  // Stops the test here on a wrong count, because the lines below index both entries.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].language, "js");
  EXPECT_EQ(found[0].text, "after an empty comment");
  EXPECT_EQ(found[1].language, "cpp");
  // The text is compared decoded: the reference &#x41; in the page has become the letter A.
  EXPECT_EQ(found[1].text, "int a = 1 < 2; && A");
}

// The class may stand on the pre or on the code element, quoted or not, in either case of tag.
// Words such as hljs, sourceCode and numberLines are passed over: "sourceCode numberSource java
// numberLines" gives java.
TEST(CodeBlocks, TheLanguageComesFromTheClassesToolsWrite) {
  struct Case {
    std::string_view page, language;
  } cases[] = {
      {"<pre><code class=\"language-pascal\">x</code></pre>", "pascal"},
      {"<pre><code class=\"hljs lang-perl\">x</code></pre>", "perl"},
      {"<pre class=\"sourceCode cpp\"><code class=\"sourceCode cpp\">x</code></pre>", "cpp"},
      {"<pre class=\"sourceCode numberSource java numberLines\"><code>x</code></pre>", "java"},
      {"<pre class=\"language-xml\"><code>x</code></pre>", "xml"},
      {"<pre class=pascal><code>x</code></pre>", "pascal"},  // pandoc, not coloured
      {"<PRE><CODE CLASS='language-ini'>x</CODE></PRE>", "ini"},
      {"<pre>\n  <code class=\"language-js\">x</code>\n</pre>", "js"},
  };
  for (const Case& c : cases) {
    const std::vector<Found> found = Blocks(c.page);
    ASSERT_EQ(found.size(), 1u) << c.page;
    EXPECT_EQ(found[0].language, c.language) << c.page;
  }
  // No language named, or not a <pre><code>: not a block.
  for (std::string_view page : {"<pre><code>x</code></pre>", "<pre class=\"a b\"><code>x</code></pre>",
                                "<code class=\"language-cpp\">x</code>",
                                "<pre>text<code class=\"language-cpp\">x</code></pre>",
                                "<pre><code class=\"language-cpp\">never closed"})
    EXPECT_TRUE(Blocks(page).empty()) << page;
}

TEST(CodeBlocks, TextIsReadAsABrowserReadsIt) {
  struct Case {
    // One expected literal is split after \xA9 because a hex escape takes in every hex digit that
    // follows; joined to 2024 it would be a single escape too large for a char.
    std::string_view markup, text;
  } cases[] = {
      {"a &lt;b&gt; &amp; &quot;c&quot; &apos;", "a <b> & \"c\" '"},
      {"<span class=\"kw\">int</span> <a href=\"#l1\"></a>x<!-- gone -->;", "int x;"},
      {"&amp &lt1 &copy2024 &notit &unknown &", "& <1 \xC2\xA9" "2024 \xC2\xACit &unknown &"},
      {"&#65;&#x42;&#X43; &#x80; &#0; &#xD800; &#x110000; &#", "ABC \xE2\x82\xAC \xEF\xBF\xBD "
                                                              "\xEF\xBF\xBD \xEF\xBF\xBD &#"},
      {"&hellip;&nbsp;&hearts;", "\xE2\x80\xA6\xC2\xA0\xE2\x99\xA5"},
      {"a\r\nb\rc\n", "a\nb\nc\n"},
      {"x < y && y>z", "x < y && y>z"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that each case starts with an empty reason; a reason left from
    // one case would fail the next.
    std::string why;
    EXPECT_EQ(DecodeBlockText(c.markup, why), c.text) << c.markup;
    EXPECT_EQ(why, "") << c.markup;
  }
  // A name with its ";" that is not in Corvane's table may be in a
  // browser's: the text cannot be told.
  for (std::string_view markup : {"&madeup;", "&notit;"}) {
    // Only the reason matters here, so the returned text is dropped. Without its semicolon, notit
    // is read above as the not sign followed by "it"; with the semicolon it is reported by name.
    std::string why;
    DecodeBlockText(markup, why);
    EXPECT_NE(why.find(markup), std::string::npos) << markup;
  }
}

// Used for the page and for the expected fragments alike: both sides need the same syntax level,
// or their spans could differ.
ConvertOptions Options() {
  ConvertOptions options;
  options.syntax = SyntaxLevel::Current;
  return options;
}

// The page a browser would show: the blocks' spans gone. Everything but the
// inserted stylesheet and class must match the original page byte for byte.
TEST(CodeBlocks, NothingOutsideTheBlocksChanges) {
  const HighlightedPage result = HighlightCodeBlocks(kHostile, Options());
  ASSERT_TRUE(result.changed);
  ASSERT_EQ(result.blocks.size(), 2u);
  for (const BlockOutcome& b : result.blocks) EXPECT_EQ(b.kind, BlockOutcome::Kind::Converted);

  std::string expected(kHostile);
  // Replaces the first match only, so each search string must be long enough to hit the right
  // place. A failed assertion leaves just this lambda, not the test; the page comparison further
  // down still runs.
  auto replace = [&expected](std::string_view from, std::string_view to) {
    const std::size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  const std::string js =
      ConvertToHtml("after an empty comment", "js", [] {
        ConvertOptions o = Options();
        o.format = OutputFormat::Html5;
        return o;
      }());
  // The input is the decoded text, with a bare < and &&, since the converter escapes its input
  // itself. Passing the page's markup would escape it twice.
  const std::string cpp = ConvertToHtml("int a = 1 < 2; && A", "cpp", [] {
    ConvertOptions o = Options();
    o.format = OutputFormat::Html5;
    return o;
  }());
  // Cuts out what lies between the code tags; 6 is the length of the opening tag. One final line
  // break is dropped, because the block in the page has none before its closing tag.
  auto inner = [](const std::string& html) {
    const std::size_t start = html.find("<code>") + 6;
    std::string body = html.substr(start, html.rfind("</code>") - start);
    if (!body.empty() && body.back() == '\n') body.pop_back();
    return body;
  };
  replace("<!---><pre><code class=\"language-js\">after an empty comment</code>",
          "<!---><pre class=\"corvane\"><code class=\"language-js\">" + inner(js) + "</code>");
  // The unquoted class x gains quotes and a second word, while the id keeps its place and its ">"
  // inside quotes. The search string ends before the closing code tag, which therefore stays from
  // the original.
  replace("<pre class=x id=\"a>b\"><code class=\"language-cpp\">int a = 1 &lt; 2; &amp;&amp; &#x41;",
          "<pre class=\"x corvane\" id=\"a>b\"><code class=\"language-cpp\">" + inner(cpp));
  const std::size_t style = result.page.find("<style data-corvane>\n");
  const std::size_t styleEnd = result.page.find("</style>\n", style);
  ASSERT_NE(style, std::string::npos);
  ASSERT_NE(styleEnd, std::string::npos);
  // The leading ">" in the search string matters: the meta attribute holds a quoted head end tag
  // earlier in the page, preceded by a quote mark instead. The sheet is copied from the result, so
  // this proves its position and not its content; 9 is the length of the style end tag with its
  // line break.
  replace("></head>",
          ">" + result.page.substr(style, styleEnd + 9 - style) + "</head>");
  EXPECT_EQ(result.page, expected);
  // Both languages' classes, once each.
  const std::string sheet = result.page.substr(style, styleEnd - style);
  EXPECT_NE(sheet.find(".corvane .cv-reserved-word{"), std::string::npos);
  // First and last match being the same means one occurrence, given that the line above has ruled
  // out none at all.
  EXPECT_EQ(sheet.find(".corvane .cv-reserved-word{"), sheet.rfind(".corvane .cv-reserved-word{"));

  // A second run changes nothing.
  const HighlightedPage again = HighlightCodeBlocks(result.page, Options());
  EXPECT_FALSE(again.changed);
  EXPECT_EQ(again.page, result.page);
}

TEST(CodeBlocks, BlocksThatCannotBeToldAreLeftAndSaidWhy) {
  const std::string page =
      "<p>x</p>\n"
      "<pre><code class=\"language-mermaid\">graph</code></pre>\n"
      "<pre><code class=\"language-cpp\">a<br>b</code></pre>\n"
      "<pre><code class=\"language-cpp\">&madeup;</code></pre>\n"
      "<pre><code class=\"language-cpp\"></code></pre>\n"
      "<pre><code class=\"language-cpp\">x</code><p></pre>\n"
      "<pre class=\"notalanguage\"><code>x</code></pre>\n";
  const HighlightedPage result = HighlightCodeBlocks(page, Options());
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(result.page, page);
  ASSERT_EQ(result.blocks.size(), 5u);  // the bare unknown class is no block
  EXPECT_EQ(result.blocks[0].kind, BlockOutcome::Kind::UnknownLanguage);
  // Lines count from 1, and the paragraph takes the first.
  EXPECT_EQ(result.blocks[0].line, 2);
  // The four refusals are a br element inside the code, a reference that cannot be resolved, an
  // empty block, and a p element between the code and the end of the pre.
  for (std::size_t k = 1; k < 5; ++k) EXPECT_EQ(result.blocks[k].kind, BlockOutcome::Kind::Refused);
  EXPECT_NE(result.blocks[1].why.find("<br>"), std::string::npos);
  EXPECT_NE(result.blocks[2].why.find("&madeup;"), std::string::npos);

  std::string refusal;
  // The byte E9 followed by "<" is an incomplete UTF-8 sequence. This concerns the page as a
  // whole, so the reason comes back through the third argument and not in a block's outcome.
  const HighlightedPage latin = HighlightCodeBlocks(
      "<pre><code class=\"language-cpp\">\xE9</code></pre>", Options(), &refusal);
  EXPECT_FALSE(latin.changed);
  EXPECT_NE(refusal.find("UTF-8"), std::string::npos);
}

TEST(CodeBlocks, WithoutAHeadTheStylesheetGoesBeforeTheFirstBlock) {
  const std::string page = "<p>a</p><pre><code class=\"language-pascal\">begin end.</code></pre>";
  const HighlightedPage result = HighlightCodeBlocks(page, Options());
  ASSERT_TRUE(result.changed);
  // 8 is the length of the paragraph and 21 that of the style start tag with its line break, so
  // the sheet must follow the paragraph directly.
  EXPECT_EQ(result.page.substr(0, 8 + 21), "<p>a</p><style data-corvane>\n");
  EXPECT_NE(result.page.find("</style>\n<pre class=\"corvane\"><code class=\"language-pascal\">"),
            std::string::npos);
}

}  // namespace
}  // namespace corvane
