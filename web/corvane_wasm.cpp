// The library's face in the browser: a few C functions over ConvertToHtml
// and the stream steps, called by web/src/corvane.js. Plain C calls keep the
// module small; the JavaScript side turns results and failures into strings
// and exceptions.
//
// Every call leaves its result (or a failure's message) in one buffer that
// stays valid until the next call: cv_result_size() and cv_failed() tell
// which.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/catalogue.h"
#include "app/convert.h"
#include "app/languages.h"
#include "export/html5_writer.h"
#include "themes/builtin_themes.h"

namespace {

using namespace corvane;

std::string result;
bool failed = false;

// Bits of the flags argument.
constexpr int kLineNumbers = 1;
constexpr int kFull = 2;
constexpr int kInlineStyles = 4;
constexpr int kNoBackground = 8;

const char* Succeed(std::string text) {
  result = std::move(text);
  failed = false;
  return result.c_str();
}

const char* Fail(const char* message) {
  result = message;
  failed = true;
  return result.c_str();
}

// Runs fn, whose value becomes the result; a failure's message does instead.
template <class Fn>
const char* Guarded(Fn&& fn) {
  try {
    return Succeed(fn());
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

// rtf needs the character set tables the module leaves out (no_files.cpp).
OutputFormat FormatOf(std::string_view name) {
  const std::optional<OutputFormat> format = ParseFormat(name);
  if (format && *format != OutputFormat::Rtf) return *format;
  throw Error("the format \"" + std::string(name) + "\" is not one of html, html5 and ansi");
}

SyntaxLevel SyntaxOf(std::string_view name) {
  if (name == "classic") return SyntaxLevel::Classic;
  if (name == "current") return SyntaxLevel::Current;
  throw Error("the syntax \"" + std::string(name) + "\" is not one of classic and current");
}

std::optional<Encoding> EncodingOf(int encoding) {
  if (encoding < 0) return std::nullopt;
  // Out of range values reach the library, which names them.
  return static_cast<Encoding>(encoding);
}

ConvertOptions OptionsOf(const char* format, const char* theme, const char* syntax, int flags,
                         int encoding) {
  ConvertOptions options;
  options.format = FormatOf(format);
  options.syntax = SyntaxOf(syntax);
  options.encoding = EncodingOf(encoding);
  options.full = (flags & kFull) != 0;
  options.noBackground = (flags & kNoBackground) != 0;
  options.options.lineNumbers = (flags & kLineNumbers) != 0;
  options.options.inlineStyles = (flags & kInlineStyles) != 0;
  // An empty theme: the format's own default (classic for html).
  if (*theme != '\0') {
    ThemeChoice choice = ResolveThemeChoice(theme);
    options.theme = std::move(choice.theme);
    options.darkTheme = std::move(choice.dark);
  }
  return options;
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
      continue;
    }
    out += c;
  }
  out += '"';
}

// One conversion fed in pieces: lines are cut as ConvertToHtml cuts them,
// a CR at the end of one piece and an LF at the start of the next included.
class Stream {
 public:
  Stream(std::string_view language, const ConvertOptions& options) {
    scanner_ = FindLanguage(catalogue_, language);
    if (!scanner_)
      throw UnknownLanguageError(Format("unknown language \"%s\"; valid names are:\n%s",
                                        {language, LanguageList(catalogue_)}));
    scanner_->SetSyntax(options.syntax);
    // Without an encoding a stream cannot look at the whole text first.
    writer_ = &PrepareConversion(catalogue_, *scanner_, options,
                                 options.encoding ? *options.encoding : Encoding::Utf8, own_);
    writer_->BeginStream([this](std::string_view piece) { out_.append(piece); });
  }

  std::string Write(std::string_view bytes) {
    CheckNul(bytes);
    std::size_t start = 0;
    if (afterCr_ && !bytes.empty() && bytes[0] == '\n') start = 1;
    afterCr_ = false;
    for (std::size_t i = start; i < bytes.size(); ++i) {
      if (bytes[i] != '\n' && bytes[i] != '\r') continue;
      Line(bytes.substr(start, i - start));
      if (bytes[i] == '\r') {
        if (i + 1 == bytes.size())
          afterCr_ = true;
        else if (bytes[i + 1] == '\n')
          ++i;
      }
      start = i + 1;
    }
    pending_.append(bytes.substr(start));
    return Take();
  }

  std::string End() {
    if (!pending_.empty()) Line({});
    EndConversion(*writer_, lines_, firstLineEmpty_);
    return Take();
  }

 private:
  // The output so far, leaving none behind.
  std::string Take() {
    std::string out;
    out.swap(out_);
    return out;
  }

  // The line that ends here: what is pending before it, then its rest.
  void Line(std::string_view rest) {
    std::string_view line = rest;
    if (!pending_.empty()) {
      pending_.append(rest);
      line = pending_;
    }
    if (++lines_ == 1) firstLineEmpty_ = line.empty();
    writer_->StreamLine(line);
    pending_.clear();
  }

  // As ConvertToHtml, a NUL is refused with the number of its line.
  void CheckNul(std::string_view bytes) const {
    const std::size_t nul = bytes.find('\0');
    if (nul == std::string_view::npos) return;
    long long line = lines_ + 1;
    bool afterCr = afterCr_;
    for (std::size_t i = 0; i < nul; ++i) {
      if (bytes[i] == '\n' && afterCr) {
        afterCr = false;
        continue;
      }
      afterCr = bytes[i] == '\r';
      if (bytes[i] == '\n' || bytes[i] == '\r') ++line;
    }
    throw RefusedTextError(
        Format("the text holds a NUL byte in line %s; a NUL ends a line for every scanner, so "
               "the rest of that line would be lost",
               {std::to_string(line)}));
  }

  TScannerCatalogue catalogue_;
  TCustomScanner* scanner_ = nullptr;
  std::unique_ptr<TCustomExporter> own_;
  TCustomExporter* writer_ = nullptr;
  std::string out_;
  std::string pending_;
  bool afterCr_ = false;
  long long lines_ = 0;
  bool firstLineEmpty_ = false;
};

}  // namespace

extern "C" {

std::size_t cv_result_size() {
  return result.size();
}
int cv_failed() {
  return failed ? 1 : 0;
}

// Room for an input of that many bytes, freed by cv_free.
char* cv_alloc(std::size_t size) {
  return new (std::nothrow) char[size ? size : 1];
}
void cv_free(char* bytes) {
  delete[] bytes;
}

// format: "html", "html5" or "ansi"; theme: a built-in theme or
// pair, or "" for the format's default; syntax: "classic" or "current";
// encoding: 0 Shift-JIS, 1 UTF-8, -1 detected.
const char* cv_highlight(const char* code, std::size_t size, const char* language,
                         const char* format, const char* theme, const char* syntax, int flags,
                         int encoding) {
  return Guarded([&] {
    return ConvertToHtml(std::string_view(code, size), language,
                         OptionsOf(format, theme, syntax, flags, encoding));
  });
}

// The html5 stylesheet of the language in the theme ("" for the default).
const char* cv_stylesheet(const char* language, const char* theme, const char* syntax, int flags) {
  return Guarded([&] {
    const TScannerCatalogue catalogue;
    TCustomScanner* scanner = FindLanguage(catalogue, language);
    if (!scanner)
      throw UnknownLanguageError(Format("unknown language \"%s\"; valid names are:\n%s",
                                        {language, LanguageList(catalogue)}));
    ConvertOptions options = OptionsOf("html5", theme, syntax, flags, 1);
    scanner->SetSyntax(options.syntax);
    std::unique_ptr<TCustomExporter> own;
    PrepareConversion(catalogue, *scanner, options, Encoding::Utf8, own);
    return static_cast<THtml5Writer&>(*own).Stylesheet();
  });
}

// The offered languages as JSON: instance, language name, aliases, filter.
const char* cv_languages() {
  return Guarded([] {
    const TScannerCatalogue catalogue;
    std::string out = "[";
    for (const auto& [language, scanner] : catalogue.ByLanguage()) {
      if (out.size() > 1) out += ',';
      out += "{\"name\":";
      AppendJsonString(out, scanner->Name());
      out += ",\"language\":";
      AppendJsonString(out, language);
      out += ",\"aliases\":";
      AppendJsonString(out, AliasesOf(scanner->Name()));
      out += ",\"filter\":";
      AppendJsonString(out, scanner->DefaultFilter());
      out += '}';
    }
    return out + "]";
  });
}

// The built-in themes and pairs as JSON.
const char* cv_themes() {
  return Guarded([] {
    std::string out = "[";
    for (const ThemePair& pair : BuiltinThemePairs()) {
      if (out.size() > 1) out += ',';
      out += "{\"name\":";
      AppendJsonString(out, pair.name);
      out += ",\"description\":";
      AppendJsonString(out, pair.description);
      out += ",\"light\":";
      AppendJsonString(out, pair.light->name);
      out += ",\"dark\":";
      AppendJsonString(out, pair.dark->name);
      out += '}';
    }
    for (const Theme& theme : BuiltinThemes()) {
      out += ",{\"name\":";
      AppendJsonString(out, theme.name);
      out += ",\"description\":";
      AppendJsonString(out, theme.description);
      out += '}';
    }
    return out + "]";
  });
}

// The instance that claims the file name's extension; "" for none.
const char* cv_language_of(const char* fileName) {
  return Guarded([&] {
    const std::string_view name(fileName);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos)
      return std::string();
    const TScannerCatalogue catalogue;
    const TCustomScanner* scanner = FindByExtension(&catalogue.ByLanguage(), name.substr(dot));
    return scanner ? scanner->Name() : std::string();
  });
}

// A stream: its handle, or null with the failure's message as the result.
Stream* cv_stream_begin(const char* language, const char* format, const char* theme,
                        const char* syntax, int flags, int encoding) {
  Stream* stream = nullptr;
  Guarded([&] {
    stream = new Stream(language, OptionsOf(format, theme, syntax, flags, encoding));
    return std::string();
  });
  return stream;
}

// The output so far of the next bytes.
const char* cv_stream_write(Stream* stream, const char* bytes, std::size_t size) {
  return Guarded([&] { return stream->Write(std::string_view(bytes, size)); });
}

// The rest of the output; the stream is gone.
const char* cv_stream_end(Stream* stream) {
  const char* out = Guarded([&] { return stream->End(); });
  delete stream;
  return out;
}

void cv_stream_free(Stream* stream) {
  delete stream;
}

}  // extern "C"
