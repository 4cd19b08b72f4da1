// Where a conversion's HTML goes: standard output, a stream, or a file that
// is replaced only once the new one is complete.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/resolve.h"
#include "core/encoding.h"
#include "core/text_codec.h"

namespace corvane {

// How an output file is replaced.
struct OutputPolicy {
  mode_t umask = 022;  // for a new file; read once by the caller (reading
                       // it means changing it, which threads must not race)
  bool force = false;  // replace a read-only file
  // Flush the file to the disk before the rename; else the caller makes the
  // outputs durable, all at once (an output is still replaced only when
  // complete).
  bool syncEach = true;
  // Tag the file (an extended attribute) as written by a folder conversion,
  // so that a later run can tell it from the user's own files.
  bool tagAsOutput = false;
};

// What writing to path would write to, as stat tells it: the descriptor of
// a stream path, else the file (links followed). Empty when nothing is there.
std::optional<struct stat> OutputTarget(const std::string& path);

// True when the file carries the tag of a folder conversion's output.
bool IsTaggedOutput(const std::string& path);

class ConvertOutput {
 public:
  // Standard output.
  ConvertOutput();
  // A file the user named. A symbolic link is followed: its target is
  // replaced, as a shell redirection would write it. Written in place, never
  // replaced: a device or a pipe, and stream names (/dev/stdout,
  // /dev/stderr, /dev/fd/N, /proc/<pid>/fd/N), which write to the
  // descriptor itself and so append where it appends.
  ConvertOutput(const std::string& path, const OutputPolicy& policy);
  // The entry name of a folder that the caller opened without following
  // links: whatever is there, a link or a device included, is replaced,
  // never written through. shown is its path for messages.
  ConvertOutput(int folder, const std::string& name, const std::string& shown,
                const OutputPolicy& policy);
  ~ConvertOutput();
  ConvertOutput(const ConvertOutput&) = delete;
  ConvertOutput& operator=(const ConvertOutput&) = delete;

  void Write(std::string_view bytes);
  // Makes the output final: the file is replaced by the complete one.
  void Commit();

  static mode_t CurrentUmask();

 private:
  // Opens the temporary file beside the entry.
  void Prepare(const OutputPolicy& policy);
  [[noreturn]] void Fail(int err);
  [[noreturn]] void FailWith(const std::string& message);
  void Discard();

  int fd_ = -1;
  int folder_ = -1;    // the folder of the entry replaced
  std::string shown_;  // the output as the user named it; empty for stdout
  std::string name_, tmp_, tmpFolder_;
  bool syncEach_ = true;
  bool direct_ = false;  // written in place
};

// The reader quit the pager before the output was all written.
struct PagerClosed {};

// Standard output through a pager, as a terminal reader wants it: with
// Paging::Auto the output is held back until it is taller than the screen
// and only then handed to the pager (less is run with -R, for the colours);
// a shorter output goes to standard output itself.
class Pager {
 public:
  // paging Never: everything goes to output.
  Pager(Paging paging, ConvertOutput& output);
  ~Pager();
  Pager(const Pager&) = delete;
  Pager& operator=(const Pager&) = delete;

  // Throws PagerClosed when the pager has ended.
  void Write(std::string_view bytes);
  // Writes what is held back.
  void Finish();
  // Waits for the reader to quit the pager; the exit status of the run.
  int Wait();

  // The pager's command: $CORVANE_PAGER, else $PAGER, else "less -R" (a
  // bare "less" gets -R); empty when it is set empty.
  static std::string Command();

 private:
  void Start();

  Paging paging_;
  ConvertOutput& output_;
  std::string held_;
  long long heldLines_ = 0;
  long long screenLines_ = 0;
  std::size_t screenBytes_ = 0;
  int pipe_ = -1;
  pid_t pid_ = -1;
};

// Turns the text of a stream from one encoding to another on its way to
// write (Shift-JIS to UTF-8, for a UTF-8 terminal); else passes it as it is.
// The writer keeps a lead byte with its trail byte, but a stream's pieces
// may part them: a lead byte at the end of a piece waits for the next.
class Transcoder {
 public:
  Transcoder(Encoding from, std::optional<Encoding> to,
             std::function<void(std::string_view)> write);
  void Write(std::string_view bytes);
  void Finish();

 private:
  // Whole characters of the text, in the terminal's encoding, to out_.
  void Convert(std::string_view whole);

  bool active_ = false;
  std::function<void(std::string_view)> write_;
  // A codec of its own: iconv's state is not for two threads at once.
  std::unique_ptr<TextCodec> from_, to_;
  std::string pending_;
  std::string out_;
};

}  // namespace corvane
