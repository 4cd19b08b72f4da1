// A small INI file service: sections of key=value lines, read leniently and
// updated in place. Changes are kept in memory until UpdateFile(), which
// replaces the file atomically (temporary file in the same folder, then
// rename), so a failed save never leaves a half-written file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class TIniFile {
 public:
  // Loads the file when it exists. Loading never fails: a missing or
  // unreadable file is an empty one; any bytes are accepted.
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  // Keys of the first section of that name, in file order (names compared
  // without regard to ASCII case). Empty when the section does not exist.
  std::vector<std::string> ReadSectionKeys(std::string_view section) const;
  bool SectionExists(std::string_view section) const;

  // The value of the first such key in the first such section.
  std::optional<std::string> ReadValue(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;

  // Replaces the value of an existing key, adds a missing key at the end of
  // its section, or appends a missing section. Takes effect on UpdateFile().
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, long long value);

  // Writes the file when anything changed since it was loaded or last
  // written. Throws Error("Unable to write to <file>") when it cannot.
  void UpdateFile();

  // The file's text as UpdateFile() would write it.
  std::string Text() const;

 private:
  struct Line {
    std::string text;     // the line as read or written, without its break
    std::string section;  // section name for a header line
    std::string key;      // key for a key line (trimmed)
    bool isSection = false;
    bool isKey = false;
  };
  std::ptrdiff_t FindSection(std::string_view section) const;
  std::ptrdiff_t FindKey(std::ptrdiff_t sectionLine, std::string_view key) const;
  std::ptrdiff_t SectionEnd(std::ptrdiff_t sectionLine) const;

  std::string fileName_;
  std::vector<Line> lines_;
  std::string lineBreak_ = "\r\n";
  bool dirty_ = false;
};

}  // namespace corvane
