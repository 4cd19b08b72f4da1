// corvane: the command line over the scanners and the HTML writer.
//   corvane languages
//   corvane tokens [--lang NAME] [--encoding E] [--settings-dir DIR] FILE
//   corvane convert [options] FILE

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue.h"
#include "app/line_reader.h"
#include "app/settings_location.h"
#include "app/token_dump.h"
#include "core/encoding.h"
#include "core/errors.h"
#include "core/file_io.h"

namespace corvane {
namespace {

constexpr std::string_view kTitle = "Corvane 1.20";

constexpr std::string_view kUsage =
    "Usage: corvane COMMAND [OPTIONS] [FILE]\n"
    "\n"
    "Commands:\n"
    "  languages             list the offered languages: index, language name,\n"
    "                        instance name, file patterns\n"
    "  tokens FILE           print the tokens of FILE (\"-\" reads standard input)\n"
    "  convert FILE          convert FILE to HTML (\"-\" reads standard input)\n"
    "\n"
    "Options of tokens and convert:\n"
    "  --lang NAME           instance name (PASCAL, INI, ...) or language name;\n"
    "                        without it the file's extension decides\n"
    "  --encoding E          auto (default), utf-8 or shift_jis\n"
    "  --settings-dir DIR    folder whose Settings/<INSTANCE>.ini overrides colours\n"
    "\n"
    "Options of convert:\n"
    "  -o OUT                write the HTML to OUT (replaced only when complete)\n"
    "  --full                a complete HTML document instead of a fragment\n"
    "  --title TEXT          title of a complete document (default Untitled)\n"
    "  --size 1..7|default   HTML font size (default 2)\n"
    "  --font FACE           font face (default \"ＭＳ ゴシック\")\n"
    "  --no-background       no background colour spans\n"
    "\n"
    "  --help                show this help\n"
    "  --version             show the version\n";

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // input or output could not be used
constexpr int kExitUsage = 2;    // the command line is wrong

struct UsageError {
  std::string message;
};

// Writes all bytes to standard output; false when the output refuses them.
bool WriteOut(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void WriteErr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

// Reads the whole file, or standard input for "-".
std::string ReadInput(const std::string& path) {
  std::string data;
  if (const int err = ReadWholeFile(path, data, true))
    throw Error(Format("Cannot open file \"%s\". %s", {path, std::strerror(err)}));
  return data;
}

// The extension of a file name with its dot, as the last "." after the last "/".
std::string_view ExtensionOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot);
}

std::string ValidNames(const TScannerCatalogue& catalogue) {
  std::string names;
  for (const auto& [language, scanner] : catalogue.ByLanguage()) {
    names += "  ";
    names += scanner->Name();
    names += " (";
    names += language;
    names += ")\n";
  }
  return names;
}

struct ScanOptions {
  std::optional<std::string> lang;
  std::optional<std::string> encoding;
  std::optional<std::string> settingsDir;
  std::optional<std::string> file;
  // convert only
  std::optional<std::string> out;
  std::optional<std::string> title;
  std::optional<std::string> size;
  std::optional<std::string> font;
  bool full = false;
  bool noBackground = false;
};

ScanOptions ParseScanOptions(const std::vector<std::string_view>& args, bool convert) {
  ScanOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    auto value = [&](std::optional<std::string>& slot) {
      if (i + 1 >= args.size()) throw UsageError{"option " + std::string(a) + " needs a value"};
      slot = std::string(args[++i]);
    };
    if (a == "--lang") {
      value(o.lang);
    } else if (a == "--encoding") {
      value(o.encoding);
    } else if (a == "--settings-dir") {
      value(o.settingsDir);
    } else if (convert && a == "-o") {
      value(o.out);
    } else if (convert && a == "--title") {
      value(o.title);
    } else if (convert && a == "--size") {
      value(o.size);
    } else if (convert && a == "--font") {
      value(o.font);
    } else if (convert && a == "--full") {
      o.full = true;
    } else if (convert && a == "--no-background") {
      o.noBackground = true;
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageError{"unknown option " + std::string(a)};
    } else if (o.file) {
      throw UsageError{"more than one file given"};
    } else {
      o.file = std::string(a);
    }
  }
  if (!o.file) throw UsageError{"no file given"};
  return o;
}

// The configured scanner for the input, with its settings file applied.
TCustomScanner& ChooseScanner(const TScannerCatalogue& catalogue, const ScanOptions& o) {
  TCustomScanner* scanner = nullptr;
  if (o.lang) {
    scanner = catalogue.FindOffered(*o.lang);
    if (!scanner)
      throw UsageError{"unknown language \"" + *o.lang + "\"; valid names are:\n" +
                       ValidNames(catalogue)};
  } else if (*o.file == "-") {
    throw UsageError{"standard input needs --lang NAME"};
  } else {
    const std::string_view ext = ExtensionOf(*o.file);
    scanner = FindByExtension(&catalogue.ByLanguage(), ext);
    if (!scanner)
      throw UsageError{"no language claims the file \"" + *o.file + "\" by its extension" +
                       "; choose one with --lang NAME:\n" + ValidNames(catalogue)};
  }
  scanner->LoadSettings(SettingsFileOf(ResolveSettingsFolder(o.settingsDir), *scanner));
  return *scanner;
}

Encoding ChooseEncoding(const ScanOptions& o, std::string_view data) {
  if (!o.encoding || *o.encoding == "auto") return DetectEncoding(data);
  if (auto e = ParseEncoding(*o.encoding)) return *e;
  throw UsageError{"unknown encoding \"" + *o.encoding + "\" (use auto, utf-8 or shift_jis)"};
}

int CommandLanguages(const std::vector<std::string_view>& args) {
  if (!args.empty()) throw UsageError{"languages takes no arguments"};
  const TScannerCatalogue catalogue;
  std::string out;
  int index = 0;
  for (const auto& [language, scanner] : catalogue.ByLanguage()) {
    const std::string& filter = scanner->DefaultFilter();
    const std::size_t bar = filter.find('|');
    out += std::to_string(index++) + "\t" + language + "\t" + scanner->Name() + "\t" +
           (bar == std::string::npos ? std::string() : filter.substr(bar + 1)) + "\n";
  }
  return WriteOut(out) ? kExitOk : kExitFailure;
}

int CommandTokens(const std::vector<std::string_view>& args) {
  const ScanOptions o = ParseScanOptions(args, false);
  const TScannerCatalogue catalogue;
  TCustomScanner& scanner = ChooseScanner(catalogue, o);
  const std::string data = ReadInput(*o.file);
  scanner.SetTextEncoding(ChooseEncoding(o, data));
  std::string out;
  bool ok = true;
  DumpTokens(scanner, data, out, [&](std::string& chunk) {
    ok = ok && WriteOut(chunk);
    chunk.clear();
  });
  ok = ok && WriteOut(out);
  if (!ok) {
    WriteErr(std::string("corvane: cannot write the output: ") + std::strerror(errno) + "\n");
    return kExitFailure;
  }
  return kExitOk;
}

// The input of a conversion, read twice: once to check it (no NUL bytes;
// whether it is valid UTF-8), once to convert it. Standard input is kept in
// an unlinked temporary file between the two passes.
class ConvertInput {
 public:
  explicit ConvertInput(const std::string& path) : path_(path) {
    if (path == "-") {
      fd_ = SpoolStandardInput();
    } else {
      fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ < 0) Fail(errno);
    }
  }
  ~ConvertInput() { ::close(fd_); }
  ConvertInput(const ConvertInput&) = delete;
  ConvertInput& operator=(const ConvertInput&) = delete;

  // First pass: refuses a NUL byte, naming its line; tells whether the
  // bytes are valid UTF-8.
  bool CheckAndDetectUtf8() {
    LineReader reader(fd_);
    std::string_view line;
    long long number = 0;
    bool utf8 = true;
    try {
      while (reader.Next(line)) {
        ++number;
        if (std::memchr(line.data(), '\0', line.size()))
          throw Error(
              Format("\"%s\" holds a NUL byte in line %s; a NUL ends a line for every "
                     "scanner, so the rest of that line would be lost",
                     {path_, std::to_string(number)}));
        utf8 = utf8 && IsValidUtf8(line);
      }
    } catch (const Error& e) {
      if (std::string_view(e.what()).starts_with("Cannot read")) Fail(EIO);
      throw;
    }
    return utf8;
  }

  int fd() const { return fd_; }

 private:
  [[noreturn]] void Fail(int err) {
    throw Error(Format("Cannot open file \"%s\". %s", {path_, std::strerror(err)}));
  }

  int SpoolStandardInput() {
    std::string tmpl = TempFolder() + "/corvane-stdin-XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) Fail(errno);
    ::unlink(tmpl.c_str());
    char buf[1 << 16];
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(errno);
      if (n == 0) break;
      for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::write(fd, buf + done, static_cast<std::size_t>(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) Fail(errno);
        done += w;
      }
    }
    if (::lseek(fd, 0, SEEK_SET) < 0) Fail(errno);
    return fd;
  }

  static std::string TempFolder() {
    const char* t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
  }

  std::string path_;
  int fd_ = -1;
};

// Where the HTML goes: standard output, or a temporary file beside OUT that
// replaces OUT only once it is complete.
class ConvertOutput {
 public:
  explicit ConvertOutput(const std::optional<std::string>& out) {
    if (!out) return;
    path_ = *out;
    target_ = path_;
    if (char* real = ::realpath(path_.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    }
    const std::size_t slash = target_.rfind('/');
    tmp_ = (slash == std::string::npos ? std::string() : target_.substr(0, slash + 1)) +
           ".corvane-XXXXXX";
    fd_ = ::mkstemp(tmp_.data());
    if (fd_ < 0) Fail(errno);
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Fail(EISDIR);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~mask));
  }
  ~ConvertOutput() {
    if (fd_ >= 0 && fd_ != STDOUT_FILENO) {
      ::close(fd_);
      ::unlink(tmp_.c_str());
    }
  }
  ConvertOutput(const ConvertOutput&) = delete;
  ConvertOutput& operator=(const ConvertOutput&) = delete;

  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail(n < 0 ? errno : EIO);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Makes the output final: OUT is replaced by the complete file.
  void Commit() {
    if (fd_ == STDOUT_FILENO) return;
    if (::fsync(fd_) != 0) Fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      ::unlink(tmp_.c_str());
      Fail(errno);
    }
    if (::rename(tmp_.c_str(), target_.c_str()) != 0) {
      const int err = errno;
      ::unlink(tmp_.c_str());
      Fail(err);
    }
  }

 private:
  [[noreturn]] void Fail(int err) {
    if (path_.empty()) throw Error(std::string("Cannot write the output. ") + std::strerror(err));
    throw Error(Format("Cannot create file \"%s\". %s", {path_, std::strerror(err)}));
  }

  int fd_ = STDOUT_FILENO;
  std::string path_, target_, tmp_;
};

THTMLFontSize ParseSize(const std::optional<std::string>& size) {
  if (!size) return fs02;
  if (*size == "default") return fsDefault;
  if (size->size() == 1 && (*size)[0] >= '1' && (*size)[0] <= '7')
    return static_cast<THTMLFontSize>((*size)[0] - '1');
  throw UsageError{"--size takes 1 to 7 or default, not \"" + *size + "\""};
}

int CommandConvert(const std::vector<std::string_view>& args) {
  const ScanOptions o = ParseScanOptions(args, true);
  const THTMLFontSize size = ParseSize(o.size);
  const TScannerCatalogue catalogue;
  TCustomScanner& scanner = ChooseScanner(catalogue, o);
  ConvertInput input(*o.file);
  const bool utf8 = input.CheckAndDetectUtf8();
  Encoding encoding = utf8 ? Encoding::Utf8 : Encoding::ShiftJis;
  if (o.encoding && *o.encoding != "auto") encoding = ChooseEncoding(o, {});
  ConvertOutput output(o.out);

  TOstrelExporter& writer = catalogue.Writer();
  writer.SetHighlighter(&scanner);
  writer.SetTextEncoding(encoding);
  scanner.SetTextEncoding(encoding);
  writer.SetHTMLFontSize(size);
  writer.SetCreateHTMLFragment(!o.full);
  writer.SetUseBackground(!o.noBackground);
  if (o.title) writer.SetTitle(*o.title);
  TFont font = writer.Font();
  font.Name = o.font ? *o.font : DefaultFaceIn(encoding);
  writer.SetFont(&font);

  LineReader reader(input.fd());
  reader.Rewind();
  writer.BeginStream([&](std::string_view bytes) { output.Write(bytes); });
  std::string_view line;
  long long lines = 0;
  bool onlyEmpty = true;
  while (reader.Next(line)) {
    ++lines;
    onlyEmpty = onlyEmpty && line.empty();
    writer.StreamLine(line);
  }
  // As the application converts an editor's text: no lines give two empty
  // lines, one empty line gives three.
  if (lines == 0 || (lines == 1 && onlyEmpty))
    for (int i = 0; i < 2; ++i) writer.StreamLine({});
  writer.EndStream();
  output.Commit();
  return kExitOk;
}

int Run(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) {
    WriteErr(kUsage);
    return kExitUsage;
  }
  const std::string_view command = args.front();
  args.erase(args.begin());
  try {
    if (command == "--help" || command == "-h") return WriteOut(kUsage) ? kExitOk : kExitFailure;
    if (command == "--version")
      return WriteOut(std::string(kTitle) + "\n") ? kExitOk : kExitFailure;
    if (command == "languages") return CommandLanguages(args);
    if (command == "tokens") return CommandTokens(args);
    if (command == "convert") return CommandConvert(args);
    throw UsageError{"unknown command " + std::string(command)};
  } catch (const UsageError& e) {
    WriteErr("corvane: " + e.message + "\n");
    if (e.message.find('\n') == std::string::npos)
      WriteErr(std::string("\n") + std::string(kUsage));
    return kExitUsage;
  } catch (const Error& e) {
    WriteErr(std::string("corvane: ") + e.what() + "\n");
    return kExitFailure;
  }
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  return corvane::Run(argc, argv);
}
