// Uses the Corvane library: prints the tokens of a line of Pascal, then, when
// given a file, converts it to a complete HTML document.
//   corvane_example [FILE [OUT.html]]
// Build with the CMake package (see CMakeLists.txt beside this file) or with
// pkg-config:
//   g++ -std=c++20 corvane_example.cpp $(pkg-config --cflags --libs corvane)
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue.h"
#include "app/token_dump.h"
#include "core/encoding.h"
#include "core/errors.h"
#include "export/html_writer.h"

namespace {

// Start, kind, attribute and text of every token of one line.
void PrintTokens(corvane::TCustomScanner& scanner, const std::string& line) {
  scanner.ResetRange();
  scanner.SetLine(line, 1);  // the scanner reads `line` in place: keep it alive
  for (; !scanner.AtEndOfLine(); scanner.Next()) {
    const corvane::TTokenAttributes* attribute = scanner.TokenAttribute();
    std::cout << scanner.TokenStart() << '\t' << scanner.TokenKindName(scanner.TokenKind()) << '\t'
              << (attribute ? attribute->Name() : "-") << '\t' << scanner.TokenText() << '\n';
  }
}

// Converts the file to a complete HTML document, written to out (or to
// standard output when out is empty).
int ConvertFile(const corvane::TScannerCatalogue& catalogue, const std::string& path,
                const std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << path << '\n';
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  // The extension picks the scanner, as in `corvane convert`.
  const std::size_t dot = path.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : path.substr(dot);
  corvane::TCustomScanner* scanner = corvane::FindByExtension(&catalogue.ByLanguage(), extension);
  if (!scanner) {
    std::cerr << "no language claims " << path << '\n';
    return 2;
  }

  corvane::TOstrelExporter& writer = catalogue.Writer();
  corvane::PrepareWriter(writer, *scanner, corvane::DetectEncoding(text), corvane::fs02);
  writer.SetCreateHTMLFragment(false);
  writer.SetTitle(path);
  const std::vector<std::string_view> lines = corvane::SplitLines(text);
  if (writer.ExportLines(lines) == corvane::ExportResult::Aborted) {
    std::cerr << path << " is empty\n";
    return 1;
  }
  if (out.empty()) {
    std::cout << writer.Buffer();
    return 0;
  }
  writer.WriteToFile(out);  // throws corvane::Error when it cannot
  std::cout << "wrote " << out << " (" << scanner->LanguageName() << ", " << lines.size()
            << " lines)\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const corvane::TScannerCatalogue catalogue;
  PrintTokens(*catalogue.FindOffered("PASCAL"), "if x > 0 then s := 'yes'; { done }");
  if (argc < 2) return 0;
  try {
    return ConvertFile(catalogue, argv[1], argc > 2 ? argv[2] : "");
  } catch (const corvane::Error& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}
