// The first line of a file as a hint where no extension decides. The names
// a language goes by are the application's (app/languages.h).
#pragma once

#include <optional>
#include <string_view>

namespace corvane {

// The instance a file's first bytes name where they are unambiguous: a "#!"
// line naming perl or php, "<?xml", "<?php", "<!DOCTYPE html" or "<html"
// (after a byte order mark and blanks, case ignored for the HTML tags).
std::optional<std::string_view> InstanceByFirstLine(std::string_view start);

// The same for the first bytes of the open file at fd, read in place.
std::optional<std::string_view> InstanceByFirstLine(int fd);

}  // namespace corvane
