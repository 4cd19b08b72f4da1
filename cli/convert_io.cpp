#include "cli/convert_io.h"

#include "app/catalogue.h"
#include "app/line_reader.h"
#include "core/errors.h"

namespace corvane {

void ForEachCheckedLine(ConvertInput& input, const std::function<void(std::string_view)>& fn) {
  if (!input.Checked()) input.CheckAndDetectUtf8();
  LineReader reader(input.fd(), input.ReaderOptions());
  reader.Rewind();
  reader.SetLimit(input.Size());  // what the first pass checked, and no more
  std::string_view line;
  while (reader.Next(line)) {
    // A NUL now would cut its line short; it is read with the block that
    // holds it, before any of its lines is used.
    if (reader.SawNul()) input.FailChanged();
    fn(line);
  }
  input.ExpectUnchanged(reader);
}

void ConvertLines(const TScannerCatalogue& catalogue, TCustomScanner& scanner,
                  const OutputLook& look, Encoding encoding, ConvertInput& input,
                  const std::function<void(std::string_view)>& write) {
  if (!input.Checked()) input.CheckAndDetectUtf8();
  std::unique_ptr<TCustomExporter> own;
  TCustomExporter* chosen = nullptr;
  if (look.format == OutputFormat::Html) {
    TOstrelExporter& html = catalogue.Writer();
    PrepareWriter(html, scanner, encoding, look.size);
    html.SetCreateHTMLFragment(!look.full);
    if (look.font) {
      TFont font = html.Font();
      font.Name = *look.font;
      html.SetFont(&font);
    }
    chosen = &html;
  } else {
    FormatOptions options = look.options;
    options.full = look.full;
    own = MakeFormatWriter(look.format, options);
    if (!own)
      throw Error(Format("the %s format is not available", {std::string(FormatName(look.format))}));
    own->SetHighlighter(&scanner);
    if (look.font) {
      TFont font = own->Font();
      font.Name = *look.font;
      own->SetFont(&font);
    }
    own->SetTextEncoding(encoding);
    scanner.SetTextEncoding(encoding);
    chosen = own.get();
  }
  TCustomExporter& writer = *chosen;
  writer.SetUseBackground(!look.noBackground);
  if (look.title) writer.SetTitle(*look.title);

  writer.BeginStream(write);
  long long lines = 0;
  bool onlyEmpty = true;
  ForEachCheckedLine(input, [&](std::string_view line) {
    ++lines;
    onlyEmpty = onlyEmpty && line.empty();
    writer.StreamTerminatedLine(line);
  });
  // As the application converts an editor's text: no lines give two empty
  // lines, one empty line gives three.
  if (lines == 0 || (lines == 1 && onlyEmpty))
    for (int i = 0; i < 2; ++i) writer.StreamLine({});
  writer.EndStream();
}

}  // namespace corvane
