// A run stopped by SIGINT, SIGTERM or SIGHUP leaves no temporary file: the
// temporary files of unfinished outputs are registered here, and a thread
// waiting for those signals removes them before the signal ends the process.
#pragma once

#include <mutex>
#include <set>
#include <string>

namespace corvane {

// The temporary files of unfinished outputs. Thread-safe.
class TemporaryFiles {
 public:
  void Add(const std::string& path);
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

// From now on SIGINT, SIGTERM and SIGHUP remove the pending temporary files,
// then end the process as the signal would have (clearing the progress line
// first when standard error is a terminal). Signals the caller ignores stay
// ignored. Call before any other thread starts: threads inherit the blocked
// signals, and one thread waits for them.
void WatchStopSignals(bool terminal);

}  // namespace corvane
