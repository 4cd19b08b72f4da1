// Whole-file reading and atomic replacement of files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

// A file descriptor closed when it goes out of scope; -1 holds none.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Gives the descriptor up: it is no longer closed here.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Writes all bytes to the descriptor, going on after interruptions and
// short writes. Returns 0, or the errno value of the failure.
int WriteAll(int fd, std::string_view bytes);

// Reads the whole file (standard input for "-" when allowStdin). Returns 0,
// or the errno value of the failure.
int ReadWholeFile(const std::string& path, std::string& data, bool allowStdin = false);

// How ReadRegularFile ended.
enum class RegularFileRead {
  Ok,          // data holds the whole file
  Missing,     // there is no such file (ENOENT; a dangling link included)
  NotRegular,  // a folder, pipe, device or socket: never read from
  TooLarge,    // larger than the limit: not read, or read no further than limit + 1
  Failed,      // could not be opened or read; see the errno value
};

struct RegularFileResult {
  RegularFileRead status = RegularFileRead::Ok;
  int error = 0;  // the errno value when Failed, else 0
};

// Reads a regular file of at most maxBytes bytes (a symbolic link to one is
// fine) into data. Never blocks on a pipe or device: the file is opened
// without waiting and its kind checked on the open descriptor, so nothing
// is read from anything but a regular file. A file whose size is over the
// limit is not read at all, and one that grows while read is read no
// further than maxBytes + 1 bytes. On anything but Ok, data is left empty.
RegularFileResult ReadRegularFile(const std::string& path, std::string& data, std::size_t maxBytes);

// Replaces the file with the bytes through a temporary file in the same
// folder and a rename, so the old file stays intact on any failure. A
// symbolic link is followed and kept. Only a regular file is ever replaced:
// a folder gives EISDIR, anything else that is not a regular file (a pipe,
// a device) EINVAL, before any temporary file is made. Returns 0 or the
// errno value.
int ReplaceFileAtomically(const std::string& path, std::string_view bytes);

// The same replacement written piece by piece: Open makes the temporary
// file beside the target (the same checks), Write appends, Commit flushes
// it to disk and renames it over the target. Every call returns 0 or the
// errno value; after a failure, or without a Commit, the temporary file is
// removed and the target stays as it was.
class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  int Open(const std::string& path);
  int Write(std::string_view bytes);
  int Commit();
  // Removes the temporary file; the target stays as it was.
  void Abandon();

 private:
  int fd_ = -1;
  std::string target_;
  std::string tmp_;
};

}  // namespace corvane
