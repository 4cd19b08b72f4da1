// libFuzzer target over the code blocks of HTML pages.
//
// Input: a page's bytes.
//
// Any bytes give a page; colouring that page again changes nothing; and the
// coloured page holds the same blocks with the same texts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/code_blocks.h"

using namespace corvane;

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "blocks_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  ConvertOptions options;
  options.syntax = SyntaxLevel::Current;
  const HighlightedPage once = HighlightCodeBlocks(page, options);
  if (!once.changed) {
    if (once.page != page) Fail("an unchanged page differs");
    return 0;
  }
  const HighlightedPage twice = HighlightCodeBlocks(once.page, options);
  if (twice.changed) Fail("a second run changed the page");
  const std::vector<CodeBlock> before = FindCodeBlocks(page), after = FindCodeBlocks(once.page);
  if (before.size() != after.size()) Fail("the number of blocks changed");
  for (std::size_t k = 0; k < before.size(); ++k)
    if (before[k].refusal.empty() && before[k].text != after[k].text) Fail("a block's text changed");
  return 0;
}
