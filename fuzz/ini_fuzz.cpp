// libFuzzer target over the settings files.
//
// Input: byte 0 picks a scanner, the rest is the settings file as found on
// disk. Checked: any bytes load; saving and loading again into a fresh
// scanner gives every attribute the same values; every key of a section the
// scanner does not own, and every other key of its own sections, reads the
// same after the save.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/catalogue.h"
#include "core/ini_file.h"
#include "fuzz/fuzz_check.h"

using namespace corvane;

namespace {

std::string PrivateFile() {
  // In memory where there is such a folder: every save syncs the file.
  std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm/corvane-ini-fuzz-XXXXXX"
                                                     : "/tmp/corvane-ini-fuzz-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) Fail("no temporary folder");
  static std::string made;
  made = folder;
  std::atexit([] {
    std::remove((made + "/settings.ini").c_str());
    rmdir(made.c_str());
  });
  return folder + "/settings.ini";
}

void WriteBytes(const std::string& file, std::string_view bytes) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
      std::fclose(f) != 0)
    Fail("cannot write the settings file");
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// (section, key) pairs that may be in the text. A rough reading is enough:
// the values are compared through the INI service before and after.
std::vector<std::pair<std::string, std::string>> Candidates(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string section;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(begin, end - begin));
    begin = end + 1;
    if (line.starts_with('[')) {
      const std::size_t close = line.find(']');
      section =
          std::string(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
    } else if (const std::size_t eq = line.find('='); eq != std::string_view::npos) {
      out.emplace_back(section, std::string(Trim(line.substr(0, eq))));
    }
  }
  return out;
}

bool Owned(const TCustomScanner& scanner, const std::string& section, const std::string& key) {
  bool ownSection = false;
  for (int i = 0; i < scanner.AttributeCount(); ++i)
    if (CompareText(scanner.AttributeAt(i)->Name(), section) == 0) ownSection = true;
  return ownSection && (CompareText(key, "Background") == 0 ||
                        CompareText(key, "Foreground") == 0 || CompareText(key, "Style") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string file = PrivateFile();
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  WriteBytes(file, text);

  const TScannerCatalogue first;
  const std::size_t count = first.Owner().ComponentCount();
  const std::size_t pick = data[0] % count;
  auto* scanner = dynamic_cast<TCustomScanner*>(first.Owner().Component(pick));
  if (scanner == nullptr) return 0;
  scanner->LoadSettings(file);

  std::vector<std::pair<std::pair<std::string, std::string>, std::optional<std::string>>> foreign;
  {
    const TIniFile before(file);
    for (auto& [section, key] : Candidates(text))
      if (!Owned(*scanner, section, key))
        foreign.push_back({{section, key}, before.ReadValue(section, key)});
  }

  scanner->SaveSettings(file);

  const TScannerCatalogue second;
  auto* fresh = dynamic_cast<TCustomScanner*>(second.Owner().Component(pick));
  if (!fresh->LoadSettings(file)) Fail("a saved attribute has no section");
  for (int i = 0; i < scanner->AttributeCount(); ++i) {
    const TTokenAttributes& a = *scanner->AttributeAt(i);
    const TTokenAttributes& b = *fresh->AttributeAt(i);
    if (a.Background() != b.Background() || a.Foreground() != b.Foreground() ||
        a.Style() != b.Style())
      Fail("an attribute reads back different from what was saved");
  }
  const TIniFile after(file);
  for (const auto& [where, value] : foreign)
    if (after.ReadValue(where.first, where.second) != value)
      Fail("a key the scanner does not own changed in the save");
  return 0;
}
