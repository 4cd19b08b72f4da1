// A run stopped by SIGINT, SIGTERM, SIGHUP, SIGQUIT or SIGPIPE leaves no
// temporary file: the temporary files of unfinished outputs are registered
// here as they are made, and a thread waiting for those signals removes them
// before the signal ends the process.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <set>
#include <string>

namespace corvane {

// The temporary files of unfinished outputs. Thread-safe.
class TemporaryFiles {
 public:
  // Creates the file name in the folder (openat with these flags and mode)
  // and remembers it by path, in one step as the removal sees it: no file
  // can appear that it does not know of. Returns the descriptor, or -1 with
  // errno set.
  int Create(int folder, const std::string& name, const std::string& path, int flags, mode_t mode);
  void Forget(const std::string& path);
  // Unlinks every remembered file and keeps the lock for good: for a
  // process about to end, so no further file can appear.
  void RemoveAllAndHold();

 private:
  std::mutex mutex_;
  std::set<std::string> paths_;
};

// The process's one list; it outlives every thread, the watcher's included.
TemporaryFiles& PendingTemporaryFiles();

// From now on SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE remove the
// pending temporary files, then end the process as the signal would have
// (clearing the progress line first when standard error is a terminal).
// Signals the caller ignores stay ignored. Call before any other thread
// starts: threads inherit the blocked signals, and one thread waits for
// them.
void WatchStopSignals(bool terminal);

// True when the watcher waits for SIGPIPE: a write to a pipe nobody reads
// then fails with EPIPE instead of ending the process, and the writer is
// to call EndAsSignalled(SIGPIPE).
bool WatchesBrokenPipes();

// Removes the pending temporary files and ends the process by the signal,
// as if it had come with its default action.
[[noreturn]] void EndAsSignalled(int sig);

}  // namespace corvane
