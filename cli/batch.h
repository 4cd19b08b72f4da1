// The folder form of `corvane convert`: many files and folders converted into
// an output folder by a pool of threads (the plan is in cli/plan.h).
//
// - Each worker thread has its own scanner catalogue; each output depends
//   only on its input and is replaced only when complete. Folders inside the
//   output folder are made as needed and never entered through a symbolic
//   link; an output that is a link is replaced, not written through.
// - Failures are printed in input order, each as soon as every input before
//   it is done; then the skipped files. On a terminal a progress line is
//   redrawn while the run goes and a summary line ends it; elsewhere a
//   successful run prints nothing but the skipped files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/file_types.h"
#include "cli/convert_io.h"
#include "core/encoding.h"

namespace corvane {

struct BatchRequest {
  std::vector<std::string> paths;
  std::string outDir;
  std::optional<std::string> instance;     // --lang as an instance name
  FileTypeMap types;                       // --map-ext
  std::optional<Encoding> encoding;        // forced; else detected per file
  std::optional<Encoding> outputEncoding;  // the text turned to it (ansi on a UTF-8 terminal)
  ConvertInputOptions input;               // how each input is read
  std::string settingsFolder;
  SyntaxLevel syntax = SyntaxLevel::Classic;
  OutputLook look;
  unsigned jobs = 1;
  bool force = false;  // replace read-only outputs
  // Write OUTDIR/index.html: links to the outputs, as a tree of folders,
  // and every file not converted with why. Replaced only when an earlier
  // run wrote it; a file of the user's by that name is left as it is.
  bool index = true;
};

// True when a path names a folder (following symbolic links).
bool IsFolder(const std::string& path);

// Converts everything the request names. Returns the exit status: 0, or 1
// when any input failed (the output folder included) or no file at all was
// converted.
int RunBatch(const BatchRequest& request);

}  // namespace corvane
