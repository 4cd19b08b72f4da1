// The pieces of one conversion shared by the single-file and the batch form
// of `corvane convert`: reading the input twice, writing the output through a
// temporary file, and streaming the lines through the HTML writer.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/encoding.h"
#include "core/scanner.h"
#include "export/html_writer.h"

namespace corvane {

// The input of a conversion, read twice: once to check it (no NUL bytes;
// whether it is valid UTF-8), once to convert it. Standard input ("-") is
// kept in an unlinked temporary file between the two passes.
class ConvertInput {
 public:
  explicit ConvertInput(const std::string& path);
  ~ConvertInput();
  ConvertInput(const ConvertInput&) = delete;
  ConvertInput& operator=(const ConvertInput&) = delete;

  // First pass: refuses a NUL byte, naming its line; tells whether the
  // bytes are valid UTF-8.
  bool CheckAndDetectUtf8();

  int fd() const { return fd_; }

 private:
  [[noreturn]] void Fail(int err);
  // Throws the NUL refusal naming the first line that holds one.
  [[noreturn]] void FailOnNul();
  int SpoolStandardInput();

  std::string path_;
  int fd_ = -1;
};

// The temporary files of unfinished outputs, so that a run stopped by a
// signal can remove them. Thread-safe.
class TemporaryFiles {
 public:
  // mkstemp on the template, remembering the name; -1 with errno on failure.
  int Create(std::string& pathTemplate);
  void Forget(const std::string& path);
  // Unlinks every remembered file and keeps the lock for good: for a
  // process about to end, so no further file can appear.
  void RemoveAllAndHold();

 private:
  std::mutex mutex_;
  std::set<std::string> paths_;
};

// Where the HTML goes: standard output, or a temporary file beside OUT that
// replaces OUT only once it is complete (a device or a pipe as OUT is
// written directly). A new file gets 0666 less the umask; a replaced file
// keeps its mode.
class ConvertOutput {
 public:
  explicit ConvertOutput(const std::optional<std::string>& out)
      : ConvertOutput(out, CurrentUmask(), nullptr, true) {}
  // umask: the process's file mode mask, read once by the caller (reading it
  // means changing it, which threads must not do at the same time).
  // syncEach: Commit flushes the file to the disk before the rename; else
  // the caller makes the outputs durable, all at once (an output is still
  // replaced only when complete).
  ConvertOutput(const std::optional<std::string>& out, mode_t umask, TemporaryFiles* temporaries,
                bool syncEach);
  ~ConvertOutput();
  ConvertOutput(const ConvertOutput&) = delete;
  ConvertOutput& operator=(const ConvertOutput&) = delete;

  void Write(std::string_view bytes);
  // Makes the output final: OUT is replaced by the complete file.
  void Commit();

  static mode_t CurrentUmask();

 private:
  [[noreturn]] void Fail(int err);
  void Discard();

  int fd_;
  std::string path_, target_, tmp_;
  TemporaryFiles* temporaries_ = nullptr;
  bool syncEach_ = true;
  bool direct_ = false;  // OUT is a device or a pipe, written in place
};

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
