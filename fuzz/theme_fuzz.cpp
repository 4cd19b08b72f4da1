// libFuzzer target over the theme file reader.
//
// Input: the theme file's text.
//
// Any bytes either read or are refused with a ThemeFileError whose message
// is short and shows no control byte of the input; a theme that reads is
// written as a file that reads back as the same theme, and writing that
// again gives the same text; applying it to a scanner leaves every
// attribute with the style the theme gives it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/instances/instances.h"
#include "themes/theme.h"
#include "themes/theme_file.h"

using namespace corvane;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "theme_fuzz: %s %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Theme theme;
  try {
    theme = ReadThemeText(text, "fuzz.ini");
  } catch (const ThemeFileError& e) {
    const std::string_view m = e.what();
    if (!m.starts_with("\"fuzz.ini\"")) Fail("the message does not name the file:", e.what());
    if (m.size() > 1000) Fail("the message is long:", e.what());
    for (const char c : m)
      if (static_cast<unsigned char>(c) < 0x20) Fail("a control byte in the message:", e.what());
    return 0;
  }
  const std::string written = WriteThemeText(theme);
  Theme again;
  try {
    again = ReadThemeText(written, "written.ini");
  } catch (const ThemeFileError& e) {
    Fail("a written theme is refused:", std::string(e.what()) + "\n" + written);
  }
  if (!(again == theme)) Fail("a written theme reads back otherwise:", written);
  if (WriteThemeText(again) != written) Fail("writing it again gives other text");

  const std::unique_ptr<TCustomScanner> scanner = instances::MakeCPP();
  ApplyTheme(theme, *scanner);
  if (!theme.classic)
    for (int i = 0; i < scanner->AttributeCount(); ++i) {
      const TTokenAttributes& a = *scanner->AttributeAt(i);
      const ClassStyle& s = StyleOfAttribute(theme, scanner->Name(), a.Name());
      if (a.Foreground() != s.foreground || a.Background() != s.background || a.Style() != s.style)
        Fail("an attribute is not as the theme says:", a.Name());
    }
  return 0;
}
