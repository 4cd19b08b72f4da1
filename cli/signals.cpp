#include "cli/signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

namespace corvane {

void TemporaryFiles::Add(const std::string& path) {
  const std::lock_guard lock(mutex_);
  paths_.insert(path);
}

void TemporaryFiles::Forget(const std::string& path) {
  const std::lock_guard lock(mutex_);
  paths_.erase(path);
}

void TemporaryFiles::RemoveAllAndHold() {
  mutex_.lock();
  for (const std::string& path : paths_) ::unlink(path.c_str());
  paths_.clear();
}

TemporaryFiles& PendingTemporaryFiles() {
  static TemporaryFiles* files = new TemporaryFiles;  // never destroyed
  return *files;
}

void WatchStopSignals(bool terminal) {
  sigset_t set;
  sigemptyset(&set);
  bool any = false;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaddset(&set, sig);
    any = true;
  }
  if (!any) return;
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set, terminal] {
    int sig = 0;
    if (::sigwait(&set, &sig) != 0) return;
    PendingTemporaryFiles().RemoveAllAndHold();
    if (terminal) (void)!::write(STDERR_FILENO, "\r\x1b[K", 4);
    ::signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
  }).detach();
}

}  // namespace corvane
