// libFuzzer target over the INI file service and the scanners' settings
// files.
//
// Input layout:
//   byte 0     scanner instance (modulo the number of instances)
//   byte 1     bit 0: give the attributes new values before saving; bit 1:
//              also write keys through the INI service and read them back
//   bytes 2-9  seed of the values and keys chosen
//   the rest   the settings file as found on the disk
//
// Any file loads; saving then loading into a fresh scanner of the same kind
// gives every attribute back; every line the scanner does not own survives
// the save unchanged and in order; saving the same values again leaves the
// file as it is; keys written through the service read back; a leading
// byte order mark is no part of the first line and stays.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/instances/instances.h"
#include "core/ini_file.h"
#include "core/scanner.h"

using namespace corvane;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "ini_fuzz: %s %s\n", what, detail.c_str());
  std::abort();
}

using Factory = std::unique_ptr<TCustomScanner> (*)();
constexpr Factory kFactories[] = {
    instances::MakePASCAL,      instances::MakeSEHTML,     instances::MakeHTML,
    instances::MakePHP,         instances::MakePERL,       instances::MakeINI,
    instances::MakeVisualBasic, instances::MakeCPP,        instances::MakeINNO,
    instances::MakeJAVA,        instances::MakeJAVASCRIPT, instances::MakeXML,
    instances::MakeBORLANDFORM, instances::MakeFOXPRO,
};

struct Random {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  TColor Colour() {
    static constexpr TColor kSome[] = {clNone, clWindow, clWindowText, clBlack,   clWhite,
                                       clNavy, clRed,    INT32_MIN,    INT32_MAX, -1};
    const std::uint64_t r = Next();
    return (r & 1) ? kSome[(r >> 1) % std::size(kSome)] : static_cast<TColor>(r >> 32);
  }
};

const std::string& Folder() {
  static const std::string folder = [] {
    // Every save syncs its file: memory-backed storage keeps that cheap.
    const char* tmp = std::getenv("CORVANE_FUZZ_TMPDIR");
    if (tmp == nullptr || *tmp == '\0') tmp = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(tmp) + "/corvane-ini-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot make a folder", pattern);
    return pattern;
  }();
  return folder;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) Fail("cannot write", path);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
    Fail("cannot write", path);
  std::fclose(f);
}

std::string ReadFile(const std::string& path) {
  std::string out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) Fail("cannot read", path);
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

// Lines as an INI file holds them: ended by CR LF, LF or CR.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  return lines;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool SameText(std::string_view a, std::string_view b) {
  return CompareText(a, b) == 0;
}

bool IsOwnedKey(std::string_view key) {
  return SameText(key, "Background") || SameText(key, "Foreground") || SameText(key, "Style");
}

// The section a header line opens, or nothing for other lines.
bool SectionOf(std::string_view line, std::string_view& name) {
  const std::string_view t = Trim(line);
  if (t.empty() || t.front() != '[') return false;
  const std::size_t close = t.find(']');
  name = Trim(t.substr(1, close == std::string_view::npos ? t.npos : close - 1));
  return true;
}

// The key of a key line ("key=value", not a comment), or nothing.
bool KeyOf(std::string_view line, std::string_view& key) {
  const std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '[') return false;
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  key = Trim(t.substr(0, eq));
  return true;
}

bool IsNumber(std::string_view s) {
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The saved file must be the old one with only the scanner's own keys
// changed and only its own sections and keys added.
void CheckPreserved(const TCustomScanner& s, std::string_view before, std::string_view after) {
  const auto isAttribute = [&](std::string_view name) {
    for (int i = 0; i < s.AttributeCount(); ++i)
      if (SameText(s.AttributeAt(i)->Name(), name)) return true;
    return false;
  };
  // Lines the save may have added.
  const auto added = [&](std::string_view line) {
    if (line.size() > 2 && line.front() == '[' && line.back() == ']')
      return isAttribute(line.substr(1, line.size() - 2));
    const std::size_t eq = line.find('=');
    return eq != std::string_view::npos && IsOwnedKey(line.substr(0, eq)) &&
           Trim(line.substr(0, eq)) == line.substr(0, eq) && IsNumber(line.substr(eq + 1));
  };
  // A byte order mark belongs to neither line; it stays in front.
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (before.starts_with(kMark)) {
    if (!after.starts_with(kMark)) Fail("the byte order mark was lost in the save");
    before.remove_prefix(kMark.size());
    after.remove_prefix(kMark.size());
  } else if (after.starts_with(kMark)) {
    Fail("a byte order mark was added in the save");
  }
  const std::vector<std::string_view> old = Lines(before), now = Lines(after);
  std::size_t j = 0;
  bool ownSection = false;
  for (std::size_t i = 0; i < old.size(); ++i) {
    std::string_view name, key;
    if (SectionOf(old[i], name)) ownSection = isAttribute(name);
    const bool mayChange = ownSection && KeyOf(old[i], key) && IsOwnedKey(key);
    const std::size_t keep = old[i].find('=') + 1;
    for (;; ++j) {
      if (j == now.size()) Fail("a line was lost in the save:", std::string(old[i]));
      if (now[j] == old[i]) break;
      if (mayChange && now[j].substr(0, keep) == old[i].substr(0, keep) &&
          IsNumber(Trim(now[j].substr(keep))))
        break;
      if (!added(now[j])) Fail("a line was changed or added in the save:", std::string(now[j]));
    }
    ++j;
  }
  for (; j < now.size(); ++j)
    if (!added(now[j])) Fail("a foreign line was appended in the save:", std::string(now[j]));
}

// A name or value without line breaks, brackets, blanks at either end or
// the characters that start a comment, a section or a value.
std::string Word(Random& r, bool value) {
  static constexpr char kChars[] = "abcAB09_-. x$";
  std::string w;
  const std::size_t n = 1 + r.Next() % 6;
  for (std::size_t i = 0; i < n; ++i) w += kChars[r.Next() % (sizeof kChars - 1)];
  if (value && (r.Next() & 3) == 0) w += "=v";
  if (w.front() == ' ') w.front() = 'q';
  if (w.back() == ' ') w.back() = 'z';
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return 0;
  const Factory make = kFactories[data[0] % std::size(kFactories)];
  const std::uint8_t flags = data[1];
  Random random{0};
  for (int i = 0; i < 8; ++i) random.state = random.state << 8 | data[2 + i];
  const std::string_view file(reinterpret_cast<const char*>(data + 10), size - 10);
  const std::string path = Folder() + "/Settings.ini";
  WriteFile(path, file);

  // Any bytes load, and the result says whether every attribute had a section
  // with keys.
  const std::unique_ptr<TCustomScanner> a = make();
  const bool loaded = a->LoadSettings(path);
  {
    const TIniFile ini(path);
    bool all = true;
    for (int i = 0; i < a->AttributeCount(); ++i)
      all = all && !ini.ReadSectionKeys(a->AttributeAt(i)->Name()).empty();
    if (loaded != all) Fail("LoadSettings result does not match the sections found");
  }
  if (flags & 1) {
    for (int i = 0; i < a->AttributeCount(); ++i) {
      TTokenAttributes* attribute = a->AttributeAt(i);
      attribute->SetForeground(random.Colour());
      attribute->SetBackground(random.Colour());
      attribute->SetStyle(static_cast<TFontStyles>(random.Next() & 15));
    }
  }

  if (!a->SaveSettings(path)) Fail("SaveSettings failed");
  const std::string saved = ReadFile(path);
  CheckPreserved(*a, file, saved);

  const std::unique_ptr<TCustomScanner> b = make();
  if (!b->LoadSettings(path)) Fail("a saved file lacks a section");
  for (int i = 0; i < a->AttributeCount(); ++i) {
    const TTokenAttributes& x = *a->AttributeAt(i);
    const TTokenAttributes& y = *b->AttributeAt(i);
    if (x.Foreground() != y.Foreground() || x.Background() != y.Background() ||
        x.Style() != y.Style())
      Fail("attribute not given back:", x.Name());
  }
  // The same values saved again change nothing.
  b->SaveSettings(path);
  if (ReadFile(path) != saved) Fail("saving the same values again changed the file");

  if (flags & 2) {
    // Keys written through the service read back, at once and after a reload.
    struct Written {
      std::string section, key, value;
    };
    std::map<std::pair<std::string, std::string>, Written> model;
    const auto lower = [](std::string s) {
      for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      return s;
    };
    {
      TIniFile ini(path);
      static constexpr std::string_view kSections[] = {"Comment", "Foreign", "foreign", "x y",
                                                       "Space"};
      const int n = 1 + static_cast<int>(random.Next() % 12);
      for (int i = 0; i < n; ++i) {
        Written w{std::string(kSections[random.Next() % std::size(kSections)]),
                  (random.Next() & 1) ? Word(random, false) : std::string("Style"),
                  Word(random, true)};
        ini.WriteString(w.section, w.key, w.value);
        if (ini.ReadString(w.section, w.key, "\n") != w.value)
          Fail("value not read back at once:", w.key);
        model[{lower(w.section), lower(w.key)}] = w;
      }
      ini.UpdateFile();
    }
    const TIniFile again(path);
    for (const auto& [id, w] : model)
      if (again.ReadString(w.section, w.key, "\n") != w.value)
        Fail("written value not read back after a reload:", w.section + "/" + w.key);
  }
  // Only the empty folder outlives the process (scripts/fuzz removes it).
  std::remove(path.c_str());
  return 0;
}
