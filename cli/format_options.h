// The options of `corvane convert` that choose the output format and shape
// the formats other than the default HTML.
#pragma once

#include <optional>
#include <string>

#include "cli/options.h"
#include "export/formats.h"

namespace corvane {

// --format: html when not given. Throws UsageError for another name.
OutputFormat ParseFormatOption(const std::optional<std::string>& format);

// The options of the format. An option of another format is refused
// (UsageError), so a mistyped --format is not silently ignored.
FormatOptions FormatOptionsOf(const ScanOptions& o, OutputFormat format);

// The background COLORFGBG names ("fg;bg", the last field the background's
// colour number), or nothing when it names none.
std::optional<FormatOptions::Background> BackgroundOfColorFgBg(const char* value);

}  // namespace corvane
