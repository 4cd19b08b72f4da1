// A small INI file service: sections of key=value lines, read leniently and
// updated in place. Changes are kept in memory until UpdateFile(), which
// replaces the file atomically (temporary file in the same folder, then
// rename), so a failed save never leaves a half-written file.
//
// Only a regular file of at most kMaxIniFileSize bytes (or a symbolic link
// to one) is read. Anything else found under the name (a pipe, a device, a
// socket, a folder, a larger file, one that cannot be opened) is read as an
// empty file, without waiting on it and without reading more than the limit
// allows; LoadProblem() says why, and UpdateFile() leaves it alone.
//
// A file that starts with a UTF-8 byte order mark is read without it and
// written back with it.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace corvane {

// The largest INI file read: 1 MB.
inline constexpr std::size_t kMaxIniFileSize = std::size_t{1} << 20;

class TIniFile {
 public:
  // Loads the file when it exists. Loading never fails: a missing or
  // unreadable file is an empty one; any bytes are accepted.
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  // Empty when the file was read or is missing (a missing file is an empty
  // one, nothing to report). Otherwise why it was read as empty, naming it:
  //   "<file>" is not a regular file
  //   "<file>" is larger than 1 MB
  //   Cannot open file "<file>". <reason from strerror>
  const std::string& LoadProblem() const { return loadProblem_; }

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
  // written. Throws Error("Unable to write to <file>. <reason>") when it
  // cannot, and also when the file could not be read on loading
  // (LoadProblem() not empty): what is there is never replaced by what was
  // not read from it. Only a regular file is replaced (a pipe or device is
  // refused too). The reason is the system's ("Is a directory",
  // "Permission denied", ...), "Not a regular file" or "Larger than 1 MB".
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
  std::string loadProblem_;  // not empty: the file is there but was not read
  std::string refusal_;      // why it is not written then
  bool byteOrderMark_ = false;
  bool dirty_ = false;
};

// What a program read from INI files and what its own values were then, so
// that a later save writes back only what the program changed and keeps
// what another program (a second window) wrote to the file meanwhile.
// Keys are told apart by file, section and key, exactly as given.
class TIniBaseline {
 public:
  // Remembers the key as the file holds it (none when missing) and the
  // text the program's value is written as, right after reading it.
  void Remember(const TIniFile& ini, std::string_view section, std::string_view key,
                std::string own);

  struct Merged {
    bool written;           // own was written; else the file's value stays
    bool changedElsewhere;  // the file holds a value other than read, than own, and than own was
  };
  // Puts own into ini (the file read again just before saving) unless the
  // program's value is what it was when remembered while the file now
  // holds another value than it did then (and than the program's value
  // then). A missing key, and a key never remembered, are always written.
  Merged Merge(TIniFile& ini, std::string_view section, std::string_view key,
               const std::string& own);
  // After ini was written: what was merged into it is the new baseline.
  // Without a Commit, the next Merge compares with the old one again.
  void Commit(const TIniFile& ini);

 private:
  struct Entry {
    std::optional<std::string> file;  // the key's value in the file
    std::string own;                  // the program's value, as written
  };
  using Key = std::tuple<std::string, std::string, std::string>;  // file, section, key
  std::map<Key, Entry> remembered_;
  std::map<Key, Entry> merged_;  // since the last Commit
};

// For a scanner's settings file (Settings/<instance>.ini): empty when the
// file can be used or is missing (the built-in colours apply without a
// word). Otherwise a message ready for a warning, naming the file:
//   "<file>" is not a regular file; the built-in colours are used
//   "<file>" is larger than 1 MB; the built-in colours are used
//   Cannot open file "<file>". <reason>; the built-in colours are used
// The file is checked as TCustomScanner::LoadSettings reads it, so this
// says what a load of it at the same moment gets.
std::string SettingsFileProblem(const std::string& path);
// The same for a settings file already read.
std::string SettingsFileProblem(const TIniFile& ini);

}  // namespace corvane
