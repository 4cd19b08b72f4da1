/*
 * Holds an INI file as a list of lines, so lookups scan those lines and a save writes them all
 * back, comments and blank lines included. Loading goes through the size-limited read, and a
 * problem found there is kept and makes a later save of edits throw. Edits change line text and
 * set a dirty flag that a successful save clears. The baseline part settles saves by several
 * programs: remember after reading, merge into a freshly read file, write it, then commit.
 */
#include "core/ini_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// Reads an INI file within the limit; returns why it was not read, or "",
// and in refusal why it is not to be written then.
std::string ReadIniFile(const std::string& path, std::string& data, std::string* refusal) {
  // The texts below spell the limit out, so a changed constant must stop the build until they are
  // changed too.
  static_assert(kMaxIniFileSize == 1024 * 1024, "the messages say 1 MB");
  const RegularFileResult r = ReadRegularFile(path, data, kMaxIniFileSize);
  std::string why;
  std::string problem;
  switch (r.status) {
    case RegularFileRead::Ok:
    case RegularFileRead::Missing:
      return {};
    case RegularFileRead::NotRegular: {
      struct stat st;
      // stat follows links, so a link to a folder counts as a folder and gets the same wording as
      // a replacement that fails with EISDIR.
      const bool folder = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      why = folder ? std::strerror(EISDIR) : "Not a regular file";
      problem = Format("\"%s\" is not a regular file", {path});
      break;
    }
    case RegularFileRead::TooLarge:
      why = "Larger than 1 MB";
      problem = Format("\"%s\" is larger than 1 MB", {path});
      break;
    case RegularFileRead::Failed:
      why = std::strerror(r.error);
      problem = Format("Cannot open file \"%s\". %s", {path, why});
      break;
  }
  if (refusal) *refusal = std::move(why);
  return problem;
}

// Why ReplaceFileAtomically failed, in the user's words.
std::string WriteFailure(int err) {
  // EINVAL is how ReplaceFileAtomically reports a target that is no regular file; the system's
  // text would not say so.
  return err == EINVAL ? "Not a regular file" : std::strerror(err);
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBuiltInColours = "; the built-in colours are used";

}  // namespace

std::string SettingsFileProblem(const std::string& path) {
  std::string data;
  std::string problem = ReadIniFile(path, data, nullptr);
  if (!problem.empty()) problem += kBuiltInColours;
  return problem;
}

std::string SettingsFileProblem(const TIniFile& ini) {
  if (ini.LoadProblem().empty()) return {};
  return ini.LoadProblem() + std::string(kBuiltInColours);
}

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  std::string data;
  loadProblem_ = ReadIniFile(fileName_, data, &refusal_);  // an empty file when not read
  std::size_t start = 0;
  if (data.starts_with(kByteOrderMark)) {  // not part of the first line's text
    byteOrderMark_ = true;
    start = kByteOrderMark.size();
  }
  bool breakKnown = false;
  while (start < data.size()) {
    std::size_t end = data.find_first_of("\r\n", start);
    std::size_t next;
    std::string_view brk;
    if (end == std::string::npos) {
      end = next = data.size();
    } else if (data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n') {
      // CR LF is one break; taken as two, it would add a blank line after each line.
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
    // t points into line.text, so the names are copied out of it before the line is moved into the
    // list.
    const std::string_view t = Trim(line.text);
    if (!t.empty() && t.front() == '[') {
      const std::size_t close = t.find(']');
      line.isSection = true;
      // In "[Main] x" the bracket closes at 5, so substr(1, 4) gives "Main"; without a closing
      // bracket the rest of the line is the name.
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

// The first match wins, so keys under a repeated header further down are not reached. The index
// holds only until a line is inserted before it.
std::ptrdiff_t TIniFile::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].isSection && EqualNoCase(lines_[i].section, section))
      return static_cast<std::ptrdiff_t>(i);
  return -1;
}

// Gives the index of the next header, or lines_.size() for the last section. With headers at 0 and
// 4, the first section's lines are 1 to 3.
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
    // The new header goes last and s points at it, so the search below finds no key and control
    // reaches the insertion, which also sets dirty_.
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
    // Keeps the key's spelling and any space before "=", but not the space after it: "Size = 1"
    // set to 2 becomes "Size =2".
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
  // With the header at 0, a key at 1 and a blank line at 2, at has gone from 3 to 2, so the blank
  // line still separates the sections.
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
  if (byteOrderMark_) out += kByteOrderMark;
  for (const Line& line : lines_) {
    out += line.text;
    // Each line gets the one remembered break, so mixed breaks become uniform and a last line
    // without a break gains one.
    out += lineBreak_;
  }
  return out;
}

void TIniFile::UpdateFile() {
  // Without edits, a file refused on loading raises no error here as long as it can be found. A
  // missing file is created even when nothing was edited.
  if (!dirty_ && ::access(fileName_.c_str(), F_OK) == 0) return;  // unchanged and present
  // A file that was there but not read (too large, not a regular file,
  // unreadable) would be lost to the defaults: keep it.
  if (!loadProblem_.empty())
    throw Error(Format("Unable to write to %s. %s", {fileName_, refusal_}));
  if (const int err = ReplaceFileAtomically(fileName_, Text()))
    throw Error(Format("Unable to write to %s. %s", {fileName_, WriteFailure(err)}));
  dirty_ = false;
}

void TIniBaseline::Remember(const TIniFile& ini, std::string_view section, std::string_view key,
                            std::string own) {
  remembered_[Key(ini.FileName(), section, key)] = {ini.ReadValue(section, key), std::move(own)};
}

TIniBaseline::Merged TIniBaseline::Merge(TIniFile& ini, std::string_view section,
                                         std::string_view key, const std::string& own) {
  Key id(ini.FileName(), section, key);
  const std::optional<std::string> now = ini.ReadValue(section, key);
  Merged result{true, false};
  if (const auto it = remembered_.find(id); it != remembered_.end() && now) {
    const Entry& then = it->second;
    // Changed in the file since it was read, to what this program did not
    // hold then (a file made meanwhile with the same values is no change).
    const bool theirs = now != then.file && *now != then.own;
    // Say 1 was remembered for both and the file now holds 2. With own still 1, the 2 stays; with
    // own 3, the 3 is written; both set changedElsewhere. With own 2 it stays false.
    result.changedElsewhere = theirs && *now != own;
    // Unchanged here and changed there: theirs stays.
    if (theirs && own == then.own) result.written = false;
  }
  if (result.written) ini.WriteString(section, key, own);
  // Reads the value back, so the entry holds what ini contains after the merge, whichever side
  // won. It waits in merged_ because the save may still fail.
  merged_[std::move(id)] = {ini.ReadValue(section, key), own};
  return result;
}

void TIniBaseline::Commit(const TIniFile& ini) {
  // Takes only this file's entries; those of other files wait for their own Commit. erase already
  // returns the next position.
  for (auto it = merged_.begin(); it != merged_.end();) {
    if (std::get<0>(it->first) == ini.FileName()) {
      remembered_[it->first] = std::move(it->second);
      it = merged_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace corvane
