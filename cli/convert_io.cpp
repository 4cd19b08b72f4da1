#include "cli/convert_io.h"

#include "app/catalogue.h"
#include "app/line_reader.h"

namespace corvane {

void ConvertLines(TOstrelExporter& writer, TCustomScanner& scanner, const HtmlLook& look,
                  Encoding encoding, ConvertInput& input, ConvertOutput& output) {
  PrepareWriter(writer, scanner, encoding, look.size);
  writer.SetCreateHTMLFragment(!look.full);
  writer.SetUseBackground(!look.noBackground);
  if (look.title) writer.SetTitle(*look.title);
  if (look.font) {
    TFont font = writer.Font();
    font.Name = *look.font;
    writer.SetFont(&font);
  }

  LineReader reader(input.fd());
  reader.Rewind();
  writer.BeginStream([&](std::string_view bytes) { output.Write(bytes); });
  std::string_view line;
  long long lines = 0;
  bool onlyEmpty = true;
  while (reader.Next(line)) {
    ++lines;
    onlyEmpty = onlyEmpty && line.empty();
    writer.StreamTerminatedLine(line);
  }
  // As the application converts an editor's text: no lines give two empty
  // lines, one empty line gives three.
  if (lines == 0 || (lines == 1 && onlyEmpty))
    for (int i = 0; i < 2; ++i) writer.StreamLine({});
  writer.EndStream();
}

}  // namespace corvane
