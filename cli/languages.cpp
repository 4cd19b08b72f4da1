/*
 * Finds a file's instance from its name or, when the name settles nothing, from its first bytes,
 * and builds the extension map that both lookups consult from the --map-ext strings.
 */
#include "cli/languages.h"

#include <unistd.h>

#include <cerrno>

#include "app/languages.h"
#include "cli/options.h"

namespace corvane {

std::string FirstBytesOf(int fd) {
  std::string start(kFirstBytesLooked, '\0');
  std::size_t got = 0;
  while (got < start.size()) {
    // pread leaves the descriptor's own offset alone, so the input can still be read from its
    // start after this look.
    const ssize_t n = ::pread(fd, start.data() + got, start.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    // End of file and an error alike end the loop; the bytes read before still count.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  start.resize(got);
  return start;
}

std::optional<std::string_view> InstanceForFile(const TScannerCatalogue& catalogue,
                                                std::string_view name, int fd,
                                                const FileTypeMap& userMap) {
  if (!name.empty())
    if (const auto byName = LanguageByName(catalogue, name, userMap)) return byName;
  // The empty name makes this second lookup judge the content alone.
  return fd < 0 ? std::nullopt : LanguageForFile(catalogue, {}, FirstBytesOf(fd), userMap);
}

FileTypeMap FileTypeMapOf(const TScannerCatalogue& catalogue,
                          const std::vector<std::string>& mappings) {
  FileTypeMap map;
  for (const std::string& m : mappings)
    if (const std::string problem = AddExtensionMapping(map, m, catalogue); !problem.empty())
      throw UsageError{problem, {}};
  return map;
}

std::string LanguagesTable(const TScannerCatalogue& catalogue) {
  std::string out;
  int index = 0;
  for (const auto& [language, scanner] : catalogue.ByLanguage())
    out += std::to_string(index++) + "\t" + language + "\t" + scanner->Name() + "\t" +
           NamePatternsOf(*scanner) + "\t" + AliasesOf(scanner->Name()) + "\t" +
           ContentRulesOf(scanner->Name()) + "\n";
  return out;
}

}  // namespace corvane
