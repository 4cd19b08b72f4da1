/*
 * Ties each output format to its command name, file extension and writer. Name and extension
 * lookups scan one constant table, while writers come from a separate switch, so a new format
 * needs an entry in both. MakeFormatWriter builds the writer and then hands it the line options
 * taken from the same FormatOptions.
 */
#include "export/formats.h"

#include "export/ansi_writer.h"
#include "export/html5_writer.h"
#include "export/latex_writer.h"
#include "export/rtf_writer.h"
#include "export/svg_writer.h"

namespace corvane {

namespace {

struct FormatRow {
  OutputFormat format;
  std::string_view name;
  std::string_view extension;
};

// The views point at string literals, so those FormatName and FormatExtension return stay valid
// for the whole run.
constexpr FormatRow kFormats[] = {
    {OutputFormat::Html, "html", ".htm"},   {OutputFormat::Html5, "html5", ".html"},
    {OutputFormat::Ansi, "ansi", ".ansi"},  {OutputFormat::Rtf, "rtf", ".rtf"},
    {OutputFormat::Latex, "latex", ".tex"}, {OutputFormat::Svg, "svg", ".svg"},
};

const FormatRow& RowOf(OutputFormat format) {
  for (const FormatRow& row : kFormats)
    if (row.format == format) return row;
  // Reached only by a value outside the enum, as every enumerator has a row; it then counts as
  // Html.
  return kFormats[0];
}

}  // namespace

// Whole names are compared, case included: "html5" passes the "html" row and matches the second,
// "HTML" yields nullopt.
std::optional<OutputFormat> ParseFormat(std::string_view name) {
  for (const FormatRow& row : kFormats)
    if (row.name == name) return row.format;
  return std::nullopt;
}

std::string_view FormatName(OutputFormat format) {
  return RowOf(format).name;
}

std::string_view FormatExtension(OutputFormat format) {
  return RowOf(format).extension;
}

TCustomExporter::LineOptions LineOptionsOf(const FormatOptions& options) {
  return {options.lines, options.highlightLines, options.lineNumbers, options.lastLine};
}

namespace {

std::unique_ptr<TCustomExporter> NewWriter(OutputFormat format, const FormatOptions& options) {
  switch (format) {
    case OutputFormat::Html:
      return nullptr;
    case OutputFormat::Html5:
      return std::make_unique<THtml5Writer>(options);
    case OutputFormat::Ansi:
      return std::make_unique<TAnsiWriter>(options);
    case OutputFormat::Rtf:
      return std::make_unique<TRtfWriter>();
    case OutputFormat::Latex:
      return std::make_unique<TLatexWriter>(options);
    case OutputFormat::Svg:
      return std::make_unique<TSvgWriter>(options);
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<TCustomExporter> MakeFormatWriter(OutputFormat format,
                                                  const FormatOptions& options) {
  std::unique_ptr<TCustomExporter> writer = NewWriter(format, options);
  // The RTF writer is constructed without options, so its line options arrive only here; Html's
  // null writer is skipped.
  if (writer) writer->SetLineOptions(LineOptionsOf(options));
  return writer;
}

}  // namespace corvane
