// Which language a file is written in, for the command line: by the user's
// own extension mappings, the catalogue's filters (the desktop program's
// open dialog, unchanged), the usual extensions and file names of each
// language, and, where no name decides, the file's first bytes: an Emacs or
// Vim modeline, a "#!" line, an XML or HTML start, or an INI "[section]".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/catalogue.h"

namespace corvane {

// Extensions the user maps to a language (--map-ext, the configuration
// file); they come before every other rule, and a later mapping of the same
// extension replaces an earlier one.
struct FileTypeMap {
  // (".x" in lower case, instance name)
  std::vector<std::pair<std::string, std::string>> extensions;

  // The instance mapped to ext (with its dot, any case), or null.
  const std::string* Find(std::string_view ext) const;
};

// Adds a mapping written ".x=LANG" (the dot may be left out; LANG is any
// name --lang takes). Gives the reason it is refused, or empty.
std::string AddExtensionMapping(FileTypeMap& map, std::string_view text,
                                const TScannerCatalogue& catalogue);

// How many first bytes the content rules look at.
inline constexpr std::size_t kFirstBytesLooked = 4096;

// The instance a file's name claims it for (path may carry folders).
std::optional<std::string_view> LanguageByName(const TScannerCatalogue& catalogue,
                                               std::string_view path, const FileTypeMap& userMap);

// The instance the first bytes of a file name: a modeline in the first five
// lines, else the first line, else a first non-comment line that is an INI
// section. Text holding a NUL byte (a binary file) names none.
std::optional<std::string_view> LanguageByContent(std::string_view firstBytes);

// LanguageByName, else LanguageByContent.
std::optional<std::string_view> LanguageForFile(const TScannerCatalogue& catalogue,
                                                std::string_view path, std::string_view firstBytes,
                                                const FileTypeMap& userMap);

// For `corvane languages`: every file pattern that claims a file for the
// instance (the catalogue's first, ";"-separated), and its content rules in
// a few words.
std::string NamePatternsOf(const TCustomScanner& scanner);
std::string ContentRulesOf(std::string_view instance);

// A path's last part, after its last "/".
std::string_view FileNameOf(std::string_view path);
// The extension of a file name with its dot, as the last "." after the last
// "/"; empty when it has none.
std::string_view ExtensionOf(std::string_view path);

}  // namespace corvane
