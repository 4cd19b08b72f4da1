// libFuzzer target: the first byte picks a scanner instance and the
// encoding, the rest is split into lines and scanned with the range carried
// along. Aborts when tokens do not tile a line or scanning does not advance.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/catalogue.h"
#include "app/token_dump.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TScannerCatalogue catalogue;
  if (size == 0) return 0;
  const std::size_t count = catalogue.Owner().ComponentCount();
  auto* scanner =
      dynamic_cast<TCustomScanner*>(catalogue.Owner().Component((data[0] >> 1) % count));
  if (scanner == nullptr) return 0;
  scanner->SetTextEncoding((data[0] & 1) ? Encoding::Utf8 : Encoding::ShiftJis);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  scanner->ResetRange();
  std::string line;
  int number = 0;
  ForEachLine(text, [&](std::string_view bytes) {
    line.assign(bytes);
    scanner->SetLine(line, ++number);
    const std::size_t visible = std::strlen(line.c_str());
    std::size_t covered = 0, tokens = 0;
    while (!scanner->AtEndOfLine()) {
      if (static_cast<std::size_t>(scanner->TokenStart()) != covered) std::abort();
      covered += scanner->TokenText().size();
      if (++tokens > 4 * visible + 8) std::abort();
      scanner->Next();
    }
    if (covered != visible) std::abort();
  });
  return 0;
}
