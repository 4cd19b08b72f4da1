// Random token sequences through every combination of the four styles, with
// and without colours: the HTML must stay balanced and show each token in
// its own style and colour, however the engine replays earlier changes.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "export/html_writer.h"
#include "key_scanner.h"

namespace corvane {
namespace {

constexpr TColor kColours[] = {clNone, clRed, clNavy};
constexpr const char* kColourText[] = {"", "#FF0000", "#000080"};
const char* const kStyleTags[] = {"b", "i", "u", "strike"};

// Keys 'A' + n: style bits n % 16, colour n / 16 (48 attributes); ' ' keys
// a blank token.
class StyleScanner : public KeyScanner {
 public:
  StyleScanner() {
    for (int n = 0; n < 48; ++n) {
      const std::string name = "S" + std::to_string(n);
      Add(static_cast<char>('A' + n), name, kColours[n / 16], static_cast<TFontStyles>(n % 16));
    }
    Add(' ', "Blank");
    ConnectAttributes();
  }
};

struct Seen {
  std::string styles;  // the open style elements, in the order b i u strike
  std::string colour;  // the innermost font colour; empty for none
};

// Reads the writer's markup strictly: every closing tag closes the element
// open last; each token "t<n>" records what was open around it.
std::vector<Seen> Read(const std::string& html, std::size_t tokens) {
  std::vector<Seen> seen(tokens);
  std::vector<std::string> open;  // tag names; font colours as "font#RRGGBB"
  static const std::regex piece(R"(<(/?)([a-z]+)([^>]*)>|t(\d+)|[^<t]+)");
  static const std::regex colour(R"re(color="(#[0-9A-F]{6})")re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), piece);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (m[4].matched) {
      Seen& s = seen.at(std::stoul(m[4]));
      for (const char* tag : kStyleTags)
        for (const std::string& o : open)
          if (o == tag) s.styles += std::string(tag) + " ";
      for (const std::string& o : open)
        if (o.starts_with("font#")) s.colour = o.substr(4);
      continue;
    }
    if (!m[2].matched) continue;
    std::string name = m[2];
    if (m[1].length()) {
      if (open.empty() || open.back().substr(0, name.size()) != name)
        ADD_FAILURE() << "</" << name << "> closes " << (open.empty() ? "nothing" : open.back());
      else
        open.pop_back();
      continue;
    }
    std::smatch c;
    const std::string attrs = m[3];
    if (name == "font" && std::regex_search(attrs, c, colour)) name += c[1];
    open.push_back(name);
  }
  EXPECT_TRUE(open.empty()) << open.size() << " elements left open";
  return seen;
}

TEST(ExportStyles, RandomSequencesShowEveryTokenInItsOwnStyleAndColour) {
  StyleScanner scanner;
  TOstrelExporter writer;
  writer.SetCreateHTMLFragment(true);
  writer.SetHighlighter(&scanner);
  std::mt19937 random(20261215);
  for (int run = 0; run < 20; ++run) {
    std::vector<std::string> text;
    std::vector<int> keyOf;  // attribute number of each token
    for (int line = 0; line < 60; ++line) {
      std::string l;
      const int n = static_cast<int>(random() % 8);
      for (int k = 0; k < n; ++k) {
        if (!l.empty()) l += '|';
        if (random() % 5 == 0) {
          l += "  ";  // key ' ' and a blank
          continue;
        }
        const int a = static_cast<int>(random() % (run % 2 ? 16 : 48));
        l += static_cast<char>('A' + a);
        l += "t" + std::to_string(keyOf.size());
        keyOf.push_back(a);
      }
      text.push_back(l);
    }
    const std::vector<std::string_view> lines(text.begin(), text.end());
    ASSERT_EQ(writer.ExportLines(lines), ExportResult::Done);
    const std::vector<Seen> seen = Read(std::string(writer.Buffer()), keyOf.size());
    for (std::size_t t = 0; t < keyOf.size(); ++t) {
      std::string styles;
      for (int bit = 0; bit < 4; ++bit)
        if (keyOf[t] % 16 & (1 << bit)) styles += std::string(kStyleTags[bit]) + " ";
      EXPECT_EQ(seen[t].styles, styles) << "token t" << t << ", run " << run;
      EXPECT_EQ(seen[t].colour, kColourText[keyOf[t] / 16]) << "token t" << t << ", run " << run;
    }
  }
}

}  // namespace
}  // namespace corvane
