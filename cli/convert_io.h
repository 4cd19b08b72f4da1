// One conversion, shared by the single-file and the batch form of
// `corvane convert`: the lines of the input streamed through the HTML writer
// into the output.
#pragma once

#include <optional>
#include <string>

#include "cli/input.h"
#include "cli/output.h"
#include "core/encoding.h"
#include "core/scanner.h"
#include "export/html_writer.h"

namespace corvane {

// How the HTML looks; the same for every file of a run.
struct HtmlLook {
  THTMLFontSize size = fs02;
  bool full = false;
  bool noBackground = false;
  std::optional<std::string> title;
  std::optional<std::string> font;  // else the default face in the file's encoding
};

// Configures the writer for the scanner, the look and the encoding, then
// streams the input's lines (from its start) into the output.
void ConvertLines(TOstrelExporter& writer, TCustomScanner& scanner, const HtmlLook& look,
                  Encoding encoding, ConvertInput& input, ConvertOutput& output);

}  // namespace corvane
