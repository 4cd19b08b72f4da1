// corvane blocks: the code blocks of HTML pages coloured in place.
#pragma once

#include <string>
#include <vector>

#include "app/convert.h"

namespace corvane {

// Colours the code blocks of every page named, and of every .html/.htm file
// below a folder named (hidden entries left out). A page is replaced only
// when complete and only when it changed; a page that is a symbolic link, or
// that changes while it is read, is left as it is. Says what it did on
// standard error; returns the exit status (1 when a page could not be read
// or written).
int ColourPages(const std::vector<std::string>& paths, const ConvertOptions& options, bool dryRun);

}  // namespace corvane
