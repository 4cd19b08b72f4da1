#include "core/ini_file.h"

#include <unistd.h>

#include <cstring>

#include "core/errors.h"
#include "core/file_io.h"

namespace corvane {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

// Reads an INI file within the limit; returns why it was not read, or "".
std::string ReadIniFile(const std::string& path, std::string& data) {
  static_assert(kMaxIniFileSize == 1024 * 1024, "the messages say 1 MB");
  const RegularFileResult r = ReadRegularFile(path, data, kMaxIniFileSize);
  switch (r.status) {
    case RegularFileRead::Ok:
    case RegularFileRead::Missing:
      return {};
    case RegularFileRead::NotRegular:
      return Format("\"%s\" is not a regular file", {path});
    case RegularFileRead::TooLarge:
      return Format("\"%s\" is larger than 1 MB", {path});
    case RegularFileRead::Failed:
      break;
  }
  return Format("Cannot open file \"%s\". %s", {path, std::strerror(r.error)});
}

}  // namespace

std::string SettingsFileProblem(const std::string& path) {
  std::string data;
  std::string problem = ReadIniFile(path, data);
  if (!problem.empty()) problem += "; the built-in colours are used";
  return problem;
}

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  std::string data;
  loadProblem_ = ReadIniFile(fileName_, data);  // an empty file when not read
  std::size_t start = 0;
  bool breakKnown = false;
  while (start < data.size()) {
    std::size_t end = data.find_first_of("\r\n", start);
    std::size_t next;
    std::string_view brk;
    if (end == std::string::npos) {
      end = next = data.size();
    } else if (data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n') {
      next = end + 2;
      brk = "\r\n";
    } else {
      next = end + 1;
      brk = std::string_view(&data[end], 1);
    }
    if (!breakKnown && !brk.empty()) {
      lineBreak_ = brk;  // keep the file's own line break for what we write
      breakKnown = true;
    }
    Line line;
    line.text = data.substr(start, end - start);
    const std::string_view t = Trim(line.text);
    if (!t.empty() && t.front() == '[') {
      const std::size_t close = t.find(']');
      line.isSection = true;
      line.section = Trim(t.substr(1, close == std::string_view::npos ? t.npos : close - 1));
    } else if (!t.empty() && t.front() != ';') {
      const std::size_t eq = t.find('=');
      if (eq != std::string_view::npos && eq > 0) {
        line.isKey = true;
        line.key = Trim(t.substr(0, eq));
      }
    }
    lines_.push_back(std::move(line));
    start = next;
  }
}

std::ptrdiff_t TIniFile::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].isSection && EqualNoCase(lines_[i].section, section))
      return static_cast<std::ptrdiff_t>(i);
  return -1;
}

std::ptrdiff_t TIniFile::SectionEnd(std::ptrdiff_t sectionLine) const {
  auto i = static_cast<std::size_t>(sectionLine) + 1;
  while (i < lines_.size() && !lines_[i].isSection) ++i;
  return static_cast<std::ptrdiff_t>(i);
}

std::ptrdiff_t TIniFile::FindKey(std::ptrdiff_t sectionLine, std::string_view key) const {
  const std::ptrdiff_t end = SectionEnd(sectionLine);
  for (std::ptrdiff_t i = sectionLine + 1; i < end; ++i)
    if (lines_[i].isKey && EqualNoCase(lines_[i].key, key)) return i;
  return -1;
}

bool TIniFile::SectionExists(std::string_view section) const {
  return FindSection(section) >= 0;
}

std::vector<std::string> TIniFile::ReadSectionKeys(std::string_view section) const {
  std::vector<std::string> keys;
  const std::ptrdiff_t s = FindSection(section);
  if (s < 0) return keys;
  const std::ptrdiff_t end = SectionEnd(s);
  for (std::ptrdiff_t i = s + 1; i < end; ++i)
    if (lines_[i].isKey) keys.push_back(lines_[i].key);
  return keys;
}

std::optional<std::string> TIniFile::ReadValue(std::string_view section,
                                               std::string_view key) const {
  const std::ptrdiff_t s = FindSection(section);
  if (s < 0) return std::nullopt;
  const std::ptrdiff_t k = FindKey(s, key);
  if (k < 0) return std::nullopt;
  const std::string& text = lines_[k].text;
  return std::string(Trim(std::string_view(text).substr(text.find('=') + 1)));
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
  auto v = ReadValue(section, key);
  return v ? *v : std::string(defaultValue);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::ptrdiff_t s = FindSection(section);
  if (s < 0) {
    Line header;
    header.text.reserve(section.size() + 2);
    header.text += '[';
    header.text += section;
    header.text += ']';
    header.section = section;
    header.isSection = true;
    lines_.push_back(std::move(header));
    s = static_cast<std::ptrdiff_t>(lines_.size()) - 1;
  }
  const std::ptrdiff_t k = FindKey(s, key);
  if (k >= 0) {
    Line& line = lines_[k];
    std::string text = line.text.substr(0, line.text.find('=') + 1);
    text.append(value);
    if (text != line.text) {
      line.text = std::move(text);
      dirty_ = true;
    }
    return;
  }
  // A new key goes after the last non-blank line of its section.
  std::ptrdiff_t at = SectionEnd(s);
  while (at > s + 1 && Trim(lines_[at - 1].text).empty()) --at;
  Line line;
  line.text = std::string(key) + "=" + std::string(value);
  line.key = key;
  line.isKey = true;
  lines_.insert(lines_.begin() + at, std::move(line));
  dirty_ = true;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, long long value) {
  WriteString(section, key, std::to_string(value));
}

std::string TIniFile::Text() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.text;
    out += lineBreak_;
  }
  return out;
}

void TIniFile::UpdateFile() {
  if (!dirty_ && ::access(fileName_.c_str(), F_OK) == 0) return;  // unchanged and present
  // A file that was there but not read (too large, not a regular file,
  // unreadable) would be lost to the defaults: keep it.
  if (!loadProblem_.empty() || ReplaceFileAtomically(fileName_, Text()) != 0)
    throw Error(Format("Unable to write to %s", {fileName_}));
  dirty_ = false;
}

}  // namespace corvane
