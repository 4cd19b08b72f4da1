// Uses the Corvane library: prints the tokens of a line of Pascal, then, when
// given a file, converts it to a complete HTML document titled with its
// path, the bytes `corvane convert --full --title FILE FILE` writes.
//   corvane_example [FILE [OUT.html]]
// Build with the CMake package (see CMakeLists.txt beside this file) or with
// pkg-config:
//   g++ -std=c++20 corvane_example.cpp $(pkg-config --cflags --libs corvane)
#include <corvane/app/catalogue.h>
#include <corvane/app/convert.h>
#include <corvane/core/errors.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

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

  // The extension picks the language, as in `corvane convert`.
  const std::size_t dot = path.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : path.substr(dot);
  const corvane::TCustomScanner* scanner =
      corvane::FindByExtension(&catalogue.ByLanguage(), extension);
  if (!scanner) {
    std::cerr << "no language claims " << path << '\n';
    return 2;
  }

  corvane::ConvertOptions options;  // encoding detected, built-in colours
  options.full = true;
  options.title = path;
  const std::string html = corvane::ConvertToHtml(text, scanner->Name(), options);
  if (out.empty()) {
    std::cout << html;
    return 0;
  }
  std::ofstream file(out, std::ios::binary);
  file << html;
  if (!file.flush()) {
    std::cerr << "cannot write " << out << '\n';
    return 1;
  }
  std::cout << "wrote " << out << " (" << scanner->LanguageName() << ", " << html.size()
            << " bytes)\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const corvane::TScannerCatalogue catalogue;
  PrintTokens(*catalogue.FindOffered("PASCAL"), "if x > 0 then s := 'yes'; { done }");
  if (argc < 2) return 0;
  try {
    return ConvertFile(catalogue, argv[1], argc > 2 ? argv[2] : "");
  } catch (const corvane::Error& e) {  // a NUL byte in the file, say
    std::cerr << e.what() << '\n';
    return 1;
  }
}
