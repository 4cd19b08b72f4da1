// Where a conversion's HTML goes, and the temporary files of unfinished
// outputs.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace corvane {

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

}  // namespace corvane
