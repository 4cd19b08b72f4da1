#include "app/line_reader.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include "core/errors.h"
#include "core/line_breaks.h"

namespace corvane {

namespace {

std::size_t PageSize() {
  static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

std::size_t RoundUpToPage(std::uint64_t n) {
  const std::size_t page = PageSize();
  return static_cast<std::size_t>((n + page - 1) / page * page);
}

[[noreturn]] void FailToRead(int err) {
  throw Error(std::string("Cannot read the input. ") + std::strerror(err));
}

}  // namespace

// A long line mapped from the file. The reservation holds the file pages
// the line lies in and one page more, so the byte after the line can be
// made a NUL: either in that extra page, which is zero, or in the line's
// last page, mapped for good and made private by writing it. The pages
// in [0, paged) are mapped from the file a window at a time by the fault
// handler below: outside the two windows present they are inaccessible,
// so touching them faults, and the handler maps their window in.
struct LineReader::Mapping {
  char* base = nullptr;
  std::size_t span = 0;
  std::size_t paged = 0;
  std::uint64_t offset = 0;  // file offset of base
  int fd = -1;
  std::size_t window = 0;
  // The windows present, and which of them to replace next.
  char* slot[2] = {nullptr, nullptr};
  std::size_t slotSize[2] = {0, 0};
  int older = 0;
  volatile std::sig_atomic_t shrank = 0;  // bytes beyond the end of the file were read
  volatile std::sig_atomic_t failed = 0;  // errno of a window that could not be mapped
  Mapping* next = nullptr;                // the other mappings of the thread

  bool Present(const char* a) const {
    for (int i = 0; i < 2; ++i)
      if (slot[i] != nullptr && a >= slot[i] && a < slot[i] + slotSize[i]) return true;
    return false;
  }

  // Maps in the window of a, in place of the older window. Runs in the
  // fault handler: system calls only.
  void MapWindow(const char* a) {
    const auto at = static_cast<std::size_t>(a - base);
    const std::size_t start = at / window * window;
    const std::size_t size = std::min(window, paged - start);
    char*& s = slot[older];
    if (s != nullptr)
      ::mmap(s, slotSize[older], PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE,
             -1, 0);
    if (::mmap(base + start, size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd,
               static_cast<off_t>(offset + start)) == MAP_FAILED) {
      failed = errno;
      ::mmap(base + start, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    }
    s = base + start;
    slotSize[older] = size;
    older ^= 1;
  }

  // The file ends before a: zero pages from a's page to the end of its
  // window (or its page, past the windows).
  void ZeroFrom(const char* a) {
    const std::size_t page = PageSize();
    const auto at = static_cast<std::size_t>(a - base) / page * page;
    const std::size_t end = at < paged ? std::min(paged, at / window * window + window) : at + page;
    ::mmap(base + at, end - at, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
           0);
    shrank = 1;
  }
};

namespace {

// The mapped lines of this thread. Faults are synchronous: a fault in a
// mapped line comes to the thread that reads it.
thread_local LineReader::Mapping* t_mappings = nullptr;

struct sigaction g_previous[2];  // SIGSEGV, SIGBUS

void PassOn(int sig, siginfo_t* info, void* context) {
  const struct sigaction& old = g_previous[sig == SIGBUS ? 1 : 0];
  if ((old.sa_flags & SA_SIGINFO) != 0 && old.sa_sigaction != nullptr) {
    old.sa_sigaction(sig, info, context);
  } else if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler != SIG_DFL &&
             old.sa_handler != SIG_IGN) {
    old.sa_handler(sig);
  } else {
    // The default action: restored, it ends the process when the faulting
    // access runs again on return.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
  }
}

void OnFault(int sig, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const char* a = static_cast<const char*>(info->si_addr);
  for (LineReader::Mapping* m = t_mappings; m != nullptr; m = m->next) {
    if (a < m->base || a >= m->base + m->span) continue;
    if (sig == SIGBUS) {
      m->ZeroFrom(a);
    } else if (a < m->base + m->paged && !m->Present(a)) {
      m->MapWindow(a);
    } else {
      break;  // a write to the line, or past its NUL: not ours to mend
    }
    errno = savedErrno;
    return;
  }
  errno = savedErrno;
  PassOn(sig, info, context);
}

void InstallFaultHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa {};
    sa.sa_sigaction = OnFault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    const int signals[2] = {SIGSEGV, SIGBUS};
    for (int i = 0; i < 2; ++i) {
      ::sigaction(signals[i], nullptr, &g_previous[i]);
      ::sigaction(signals[i], &sa, nullptr);
    }
  });
}

void Register(LineReader::Mapping* m) {
  m->next = t_mappings;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_mappings = m;
}

void Unregister(LineReader::Mapping* m) {
  for (LineReader::Mapping** p = &t_mappings; *p != nullptr; p = &(*p)->next)
    if (*p == m) {
      *p = m->next;
      break;
    }
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

}  // namespace

LineReader::LineReader(int fd, const LineReaderOptions& options) : fd_(fd), options_(options) {
  options_.chunk = std::max<std::size_t>(options_.chunk, 1);
  options_.longLine = std::max<std::size_t>(options_.longLine, 1);
  options_.window = RoundUpToPage(std::max<std::size_t>(options_.window, 1));
}

LineReader::~LineReader() {
  ReleaseMapping();
}

bool LineReader::Shrank() const {
  return shrank_ || (mapping_ && mapping_->shrank);
}

bool LineReader::Fill() {
  if (eof_) return false;
  if (pos_ > 0) {  // drop what was handed out
    std::memmove(buf_.get(), buf_.get() + pos_, size_ - pos_);
    size_ -= pos_;
    pos_ = 0;
  }
  const auto want =
      static_cast<std::size_t>(std::min<std::uint64_t>(options_.chunk, limit_ - read_));
  if (capacity_ < size_ + want + 1) {
    const std::size_t cap = std::max(2 * capacity_, size_ + want + 1);
    auto grown = std::make_unique_for_overwrite<char[]>(cap);
    if (size_ > 0) std::memcpy(grown.get(), buf_.get(), size_);
    buf_ = std::move(grown);
    capacity_ = cap;
  }
  for (;;) {
    const ssize_t n = want == 0 ? 0 : ::read(fd_, buf_.get() + size_, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      buf_[size_] = '\0';
      FailToRead(errno);
    }
    const auto got = static_cast<std::size_t>(n);
    if (std::memchr(buf_.get() + size_, '\0', got)) sawNul_ = true;
    size_ += got;
    read_ += got;
    buf_[size_] = '\0';
    if (n == 0) eof_ = true;
    return n > 0;
  }
}

bool LineReader::Next(std::string_view& line) {
  if (mapping_)
    if (const int err = ReleaseMapping()) FailToRead(err);
  std::size_t scanned = 0;  // bytes after pos_ known to hold no line break
  for (;;) {
    const char* data = buf_.get() + pos_;
    const std::size_t avail = size_ - pos_;
    const std::size_t end = FindLineBreak(data, scanned, avail);
    if (end < avail) {
      // A CR at the end of the data may be the first half of CR LF.
      if (data[end] == '\r' && end + 1 == avail && !eof_) {
        scanned = end;
        Fill();
        continue;
      }
      std::size_t next = end + 1;
      if (data[end] == '\r' && next < avail && data[next] == '\n') ++next;
      buf_[pos_ + end] = '\0';  // the break is read: the line ends there now
      line = std::string_view(data, end);
      pos_ += next;
      return true;
    }
    scanned = avail;
    if (avail >= options_.longLine && !eof_ && CanMap()) {
      NextLong(line);
      return true;
    }
    if (!Fill()) {
      const std::size_t rest = size_ - pos_;
      if (rest == 0) return false;
      line = std::string_view(buf_.get() + pos_, rest);
      pos_ = size_;
      return true;
    }
  }
}

bool LineReader::NextLines(std::string_view& lines) {
  if (mapping_)
    if (const int err = ReleaseMapping()) FailToRead(err);
  for (;;) {
    const char* data = buf_.get() + pos_;
    const std::size_t avail = size_ - pos_;
    // A CR at the end of the data may be the first half of CR LF.
    const std::size_t searched = avail > 0 && data[avail - 1] == '\r' && !eof_ ? avail - 1 : avail;
    std::size_t end = 0;  // after the last break
    if (const void* lf = searched ? ::memrchr(data, '\n', searched) : nullptr)
      end = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
    if (const void* cr = end < searched ? ::memrchr(data + end, '\r', searched - end) : nullptr)
      end = static_cast<std::size_t>(static_cast<const char*>(cr) - data) + 1;
    if (end > 0) {
      lines = std::string_view(data, end);
      pos_ += end;
      return true;
    }
    if (eof_ || (avail >= options_.longLine && CanMap()) || !Fill()) return false;
  }
}

bool LineReader::CanMap() {
  if (mappable_ == Mappable::Unknown) {
    mappable_ = Mappable::No;
    struct stat st;
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
      void* p = ::mmap(nullptr, PageSize(), PROT_READ, MAP_PRIVATE, fd_, 0);
      if (p != MAP_FAILED) {
        ::munmap(p, PageSize());
        mappable_ = Mappable::Yes;
      }
    }
  }
  return mappable_ == Mappable::Yes;
}

void LineReader::NextLong(std::string_view& line) {
  // What is buffered of the line is mapped with the rest of it: read on
  // only to find where it ends, keeping what follows.
  const std::uint64_t start = read_ - (size_ - pos_);
  pos_ = size_;
  std::uint64_t end = 0;  // file offset of the line's break, or of the end
  for (;;) {
    if (!Fill()) {
      end = read_;
      break;
    }
    const char* data = buf_.get();
    std::size_t brk = FindLineBreak(data, 0, size_);
    if (brk == size_) {
      pos_ = size_;
      continue;
    }
    if (data[brk] == '\r' && brk + 1 == size_ && !eof_) {
      pos_ = brk;  // keep the CR: the next byte tells whether LF follows
      Fill();
      data = buf_.get();
      brk = 0;
    }
    end = read_ - (size_ - brk);
    std::size_t next = brk + 1;
    if (data[brk] == '\r' && next < size_ && data[next] == '\n') ++next;
    pos_ = next;
    break;
  }
  MapLine(start, end - start, line);
}

void LineReader::MapLine(std::uint64_t start, std::uint64_t length, std::string_view& line) {
  InstallFaultHandler();
  const std::size_t page = PageSize();
  auto m = std::make_unique<Mapping>();
  m->offset = start / page * page;
  const auto delta = static_cast<std::size_t>(start - m->offset);
  const std::size_t nul = delta + static_cast<std::size_t>(length);  // where the NUL goes
  const std::size_t filePages = RoundUpToPage(nul);
  m->span = filePages + page;
  m->paged = nul % page == 0 ? filePages : filePages - page;
  m->fd = fd_;
  m->window = options_.window;
  void* base =
      ::mmap(nullptr, m->span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) FailToRead(errno);
  m->base = static_cast<char*>(base);
  Register(m.get());
  mapping_ = std::move(m);
  Mapping& map = *mapping_;
  if (::mprotect(map.base + filePages, page, PROT_READ) != 0) FailToRead(errno);
  if (map.paged != filePages) {
    if (::mmap(map.base + map.paged, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd_,
               static_cast<off_t>(map.offset + map.paged)) == MAP_FAILED)
      FailToRead(errno);
    map.base[nul] = '\0';  // may fault SIGBUS if the file shrank: then a zero page
  }
  line = std::string_view(map.base + delta, static_cast<std::size_t>(length));
}

int LineReader::ReleaseMapping() {
  if (!mapping_) return 0;
  Mapping& m = *mapping_;
  Unregister(&m);
  if (m.shrank) shrank_ = true;
  const int err = m.failed;
  ::munmap(m.base, m.span);
  mapping_.reset();
  return err;
}

void LineReader::Rewind() {
  Seek(0);
}

void LineReader::Seek(std::uint64_t offset) {
  ReleaseMapping();
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    throw Error(std::string("Cannot read the input again. ") + std::strerror(errno));
  size_ = 0;
  pos_ = 0;
  eof_ = false;
  read_ = offset;
  sawNul_ = false;
  shrank_ = false;
}

}  // namespace corvane
