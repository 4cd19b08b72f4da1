// Whole-file reading and atomic replacement of files.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Reads the whole file (standard input for "-" when allowStdin). Returns 0,
// or the errno value of the failure.
int ReadWholeFile(const std::string& path, std::string& data, bool allowStdin = false);

// Replaces the file with the bytes through a temporary file in the same
// folder and a rename, so the old file stays intact on any failure. A
// symbolic link is followed and kept. Returns 0 or the errno value.
int ReplaceFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace corvane
