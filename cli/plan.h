// The plan of a folder conversion: every input with its output, made before
// anything is read or written.
//
// - Folders are walked recursively in sorted (byte) order. Entries whose name
//   starts with "." are left out, as are symbolic links to folders (so a walk
//   cannot loop) and the output folder itself. Paths named on the command
//   line are always taken, hidden or not.
// - The language comes from --lang for every file, else from the file's
//   name, else from its first bytes (app/file_types.h). Files no language
//   claims are skipped, counted per extension and named.
// - A file given directly is written to OUTDIR/<name>.htm; a file below a
//   given folder to OUTDIR/<folder name>/<path below the folder>.htm.
// - An input fails, and nothing is written for it, when its output is one of
//   the inputs (the same file, or the same name) or the output of an earlier
//   input. Files found inside the output folder that an earlier run wrote
//   there (they carry its tag) are outputs, not inputs.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/file_types.h"

namespace corvane {

// One input, in input order.
struct BatchItem {
  std::string input;
  std::string below;   // the output's path below the output folder
  std::string output;  // the output as messages name it
  std::string instance;
  std::uint64_t size = 0;
  std::string failure;  // set when the input failed before its conversion
  // Planned as a regular file: anything else in its place is refused. A
  // pipe or a device named on the command line is read as it is.
  bool regular = true;
};

// What a walk leaves out that is not a file to convert, in the order the
// summary names them.
enum class LeftOut { Pipe, Device, Socket, FolderLink, PipeLink, DeviceLink, SocketLink, Count };

struct BatchPlan {
  std::vector<BatchItem> items;
  std::map<std::string, long long> unclaimed;  // by extension in lower case
  std::vector<std::string> unclaimedFiles;     // the same files, in walk order
  long long notFollowed = 0;                   // links to folders, special files
  std::array<long long, static_cast<std::size_t>(LeftOut::Count)> leftOut{};  // the same by kind
  long long earlierOutputs = 0;  // files an earlier run wrote
  // Every file left out, by path, with why (for the index page).
  std::vector<std::pair<std::string, std::string>> skipped;
  std::vector<std::string> notes;  // said before the run starts
};

// Plans the conversion of the paths into outDir (which exists: outDirStat
// is its stat). instance, when given, is the language of every file, else
// userMap's extensions come first; every output is named after its input
// with the extension (".htm") added.
BatchPlan PlanBatch(const std::vector<std::string>& paths, const std::string& outDir,
                    const struct stat& outDirStat, const std::optional<std::string>& instance,
                    std::string_view extension = ".htm", const FileTypeMap& userMap = {});

}  // namespace corvane
