/*
 * Keeps a locked list of temporary files and ends the process by a signal once they are removed.
 * WatchStopSignals blocks the stop signals and starts a detached thread that waits for one, which
 * then goes through EndAsSignalled. That empties the list, keeps its lock, wipes the progress line
 * and lets the signal act by default.
 */
#include "cli/signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace corvane {

namespace {

std::atomic<bool> watchingPipes{false};
std::atomic<bool> clearProgressLine{false};

}  // namespace

int TemporaryFiles::Create(int folder, const std::string& name, const std::string& path, int flags,
                           mode_t mode) {
  int fd, err;
  {
    const std::lock_guard lock(mutex_);
    fd = ::openat(folder, name.c_str(), flags, mode);
    // Saved at once, since the insertion and the unlocking may change errno before the caller
    // reads it.
    err = errno;
    if (fd >= 0) {
      try {
        paths_.insert(path);
      } catch (...) {
        ::unlinkat(folder, name.c_str(), 0);
        ::close(fd);
        throw;
      }
    }
  }
  errno = err;
  return fd;
}

void TemporaryFiles::Forget(const std::string& path) {
  const std::lock_guard lock(mutex_);
  paths_.erase(path);
}

void TemporaryFiles::RemoveAllAndHold() {
  // Locked without a guard on purpose: a thread that calls Create, Forget or this method
  // afterwards waits until the process ends.
  mutex_.lock();
  for (const std::string& path : paths_) ::unlink(path.c_str());
  paths_.clear();
}

TemporaryFiles& PendingTemporaryFiles() {
  static TemporaryFiles* files = new TemporaryFiles;  // never destroyed
  return *files;
}

void EndAsSignalled(int sig) {
  PendingTemporaryFiles().RemoveAllAndHold();
  if (clearProgressLine) (void)!::write(STDERR_FILENO, "\r\x1b[K", 4);
  ::signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  // A signal the kernel sent this thread (a broken pipe) is pending here
  // and comes as soon as it is unblocked; else it is raised.
  ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

bool WatchesBrokenPipes() {
  return watchingPipes;
}

void WatchStopSignals(bool terminal) {
  sigset_t set;
  sigemptyset(&set);
  bool any = false;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    struct sigaction old {};
    // A signal ignored from outside, such as SIGHUP under nohup, is neither blocked nor waited
    // for.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaddset(&set, sig);
    any = true;
  }
  if (!any) return;
  clearProgressLine = terminal;
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // False when SIGPIPE was ignored and so left out of the set.
  watchingPipes = sigismember(&set, SIGPIPE) == 1;
  // The set is captured by value because the thread outlives this call.
  std::thread([set] {
    int sig = 0;
    if (::sigwait(&set, &sig) == 0) EndAsSignalled(sig);
  }).detach();
}

}  // namespace corvane
