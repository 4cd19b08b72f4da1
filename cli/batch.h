// The batch form of `corvane convert`: many files and folders converted into
// an output folder by a pool of threads.
//
// - Folders are walked recursively in sorted (byte) order. Entries whose name
//   starts with "." are left out, as are symbolic links to folders (so a walk
//   cannot loop) and the output folder itself. Paths named on the command
//   line are always taken, hidden or not.
// - The language comes from the extension, or from --lang for every file.
//   Files no language claims are skipped and counted per extension.
// - A file given directly is written to OUTDIR/<name>.htm; a file below a
//   given folder to OUTDIR/<folder name>/<path below the folder>.htm. An
//   output already taken by an earlier input is a failure of the later one.
// - Each worker thread has its own scanner catalogue; each output depends
//   only on its input and is replaced only when complete.
// - Failures are printed in input order, each as soon as every input before
//   it is done; then the skipped files. On a terminal a progress line is
//   redrawn while the run goes and a summary line ends it; elsewhere a
//   successful run prints nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/convert_io.h"
#include "core/encoding.h"

namespace corvane {

struct BatchRequest {
  std::vector<std::string> paths;
  std::string outDir;
  std::optional<std::string> instance;  // --lang as an instance name
  std::optional<Encoding> encoding;     // forced; else detected per file
  std::string settingsFolder;
  HtmlLook look;
  unsigned jobs = 1;
};

// True when a path names a folder (following symbolic links).
bool IsFolder(const std::string& path);

// Converts everything the request names. Returns the exit status: 0, or 1
// when any input failed (the output folder included).
int RunBatch(const BatchRequest& request);

}  // namespace corvane
