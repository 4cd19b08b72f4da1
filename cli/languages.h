// The language of the file the command line converts, where --lang does not
// name one: the rules are the application's (app/file_types.h), the names a
// language goes by too (app/languages.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue.h"
#include "app/file_types.h"

namespace corvane {

// The first bytes (at most kFirstBytesLooked) of the open file at fd, read
// in place; empty when it cannot be read so (a pipe, a socket).
std::string FirstBytesOf(int fd);

// The instance of a file by its name (empty for standard input), else by
// the first bytes of the open file at fd.
std::optional<std::string_view> InstanceForFile(const TScannerCatalogue& catalogue,
                                                std::string_view name, int fd,
                                                const FileTypeMap& userMap);

// The mappings of --map-ext (and the configuration file), in order; a wrong
// one is a UsageError.
FileTypeMap FileTypeMapOf(const TScannerCatalogue& catalogue,
                          const std::vector<std::string>& mappings);

// The rows of `corvane languages`: index, language name, instance name,
// every file pattern, the other names --lang takes and the rules on a
// file's first lines, separated by TABs.
std::string LanguagesTable(const TScannerCatalogue& catalogue);

}  // namespace corvane
