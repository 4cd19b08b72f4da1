// The names people type for a language, and the first line of a file as a
// hint where no extension decides.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/catalogue.h"

namespace corvane {

// The offered scanner an instance name, a language name or a common alias
// ("pas", "c++", "js", ...) names, case ignored; null when none does.
TCustomScanner* FindLanguage(const TScannerCatalogue& catalogue, std::string_view name);

// The aliases of an instance, comma-separated, as `corvane languages` lists
// them.
std::string AliasesOf(std::string_view instance);

// The instance a file's first bytes name where they are unambiguous: a "#!"
// line naming perl or php, "<?xml", "<?php", "<!DOCTYPE html" or "<html"
// (after a byte order mark and blanks, case ignored for the HTML tags).
std::optional<std::string_view> InstanceByFirstLine(std::string_view start);

// The same for the first bytes of the open file at fd, read in place.
std::optional<std::string_view> InstanceByFirstLine(int fd);

}  // namespace corvane
