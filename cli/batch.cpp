#include "cli/batch.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/catalogue.h"
#include "core/errors.h"

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// One input, in input order.
struct Item {
  std::string input;
  std::string output;
  std::string instance;
  std::uint64_t size = 0;
  std::string failure;  // set when the input failed before its conversion
};

std::string Join(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out = folder;
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string_view NameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The extension of a file name with its dot; empty when it has none.
std::string_view ExtensionOf(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// The name a given folder has below the output folder: its last component,
// with "." and ".." taken against the current folder; empty for the root.
std::string FolderName(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) p = path;
  const std::string normal = WithoutTrailingSlashes(p.lexically_normal().string());
  return normal == "/" ? std::string() : std::string(NameOf(normal));
}

std::string OpenFailure(const std::string& path, int err) {
  return Format("Cannot open file \"%s\". %s", {path, std::strerror(err)});
}

[[noreturn]] void FolderFailure(const std::string& path, int err) {
  throw Error(Format("Cannot create folder \"%s\". %s", {path, std::strerror(err)}));
}

// Creates the folder and any missing parents; known holds folders that
// already exist, to spare the system calls.
void MakeFolders(const std::string& folder, std::unordered_set<std::string>& known) {
  if (folder.empty() || known.contains(folder)) return;
  if (::mkdir(folder.c_str(), 0777) != 0) {
    int err = errno;
    if (err == ENOENT) {
      const std::size_t slash = folder.find_last_not_of('/', folder.rfind('/'));
      if (folder.rfind('/') != std::string::npos && slash != std::string::npos) {
        MakeFolders(folder.substr(0, slash + 1), known);
        err = ::mkdir(folder.c_str(), 0777) == 0 ? 0 : errno;
      }
    }
    if (err == EEXIST) {
      struct stat st;
      if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) FolderFailure(folder, err);
    } else if (err != 0) {
      FolderFailure(folder, err);
    }
  }
  known.insert(folder);
}

// The list of inputs, built from the command line's paths in their order.
class Planner {
 public:
  Planner(const BatchRequest& request, const struct stat& outDir)
      : request_(request), outDir_(outDir) {}

  void AddPath(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return AddFailure(path, OpenFailure(path, errno));
    const std::string clean = WithoutTrailingSlashes(path);
    if (!S_ISDIR(st.st_mode)) return AddFile(path, std::string(NameOf(clean)), st);
    if (!IsOutDir(st)) Walk(clean, FolderName(clean));
  }

  std::vector<Item> items;
  std::map<std::string, long long> unclaimed;  // by extension in lower case
  long long notFollowed = 0;                   // links to folders, special files

 private:
  bool IsOutDir(const struct stat& st) const {
    return st.st_dev == outDir_.st_dev && st.st_ino == outDir_.st_ino;
  }

  void Walk(const std::string& folder, const std::string& relative) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
      return AddFailure(folder,
                        Format("Cannot open folder \"%s\". %s", {folder, std::strerror(errno)}));
    std::vector<std::string> names;
    for (;;) {
      errno = 0;
      const dirent* e = ::readdir(dir);
      if (!e) break;
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    const int err = errno;
    ::closedir(dir);
    if (err != 0)
      return AddFailure(folder,
                        Format("Cannot read folder \"%s\". %s", {folder, std::strerror(err)}));
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string path = Join(folder, name);
      const std::string below = Join(relative, name);
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0) {
        AddFailure(path, OpenFailure(path, errno));
      } else if (S_ISDIR(st.st_mode)) {
        if (!IsOutDir(st)) Walk(path, below);
      } else if (S_ISREG(st.st_mode)) {
        AddFile(path, below, st);
      } else if (!S_ISLNK(st.st_mode)) {
        ++notFollowed;  // a device, pipe or socket
      } else if (struct stat target; ::stat(path.c_str(), &target) != 0) {
        AddFile(path, below, st);  // a broken link: fails when it is opened
      } else if (S_ISREG(target.st_mode)) {
        AddFile(path, below, target);
      } else {
        ++notFollowed;  // a link to a folder is not followed, so no walk can loop
      }
    }
  }

  void AddFile(const std::string& path, const std::string& below, const struct stat& st) {
    const std::string_view ext = ExtensionOf(NameOf(below));
    std::string instance;
    if (request_.instance) {
      instance = *request_.instance;
    } else if (TCustomScanner* scanner = FindByExtension(&catalogue_.ByLanguage(), ext)) {
      instance = scanner->Name();
    } else {
      ++unclaimed[LowerAscii(ext)];
      return;
    }
    Item item{path,
              Join(request_.outDir, below) + ".htm",
              std::move(instance),
              S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0,
              {}};
    const auto [taken, fresh] = outputs_.emplace(item.output, items.size());
    if (!fresh)
      item.failure = Format("\"%s\" is not converted: its output \"%s\" is that of \"%s\" already",
                            {path, item.output, items[taken->second].input});
    items.push_back(std::move(item));
  }

  void AddFailure(const std::string& path, std::string message) {
    items.push_back(Item{path, {}, {}, 0, std::move(message)});
  }

  const BatchRequest& request_;
  const struct stat outDir_;
  const TScannerCatalogue catalogue_;
  std::unordered_map<std::string, std::size_t> outputs_;  // output → item
};

void WriteErr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

std::string Count(long long n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string Decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

double Megabytes(std::uint64_t bytes) {
  return static_cast<double>(bytes) / 1e6;
}

// The progress line on a terminal: redrawn in place, at most ten times a
// second.
class ProgressLine {
 public:
  explicit ProgressLine(Clock::time_point start) : start_(start), drawn_(start) {}

  void Draw(std::size_t files, std::size_t totalFiles, std::uint64_t bytes,
            std::uint64_t totalBytes) {
    const Clock::time_point now = Clock::now();
    if (now - drawn_ < kRedrawEvery) return;
    drawn_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::string line = std::to_string(files) + "/" + std::to_string(totalFiles) + " files  " +
                       Decimal(Megabytes(bytes)) + "/" + Decimal(Megabytes(totalBytes)) + " MB  " +
                       Decimal(seconds > 0 ? Megabytes(bytes) / seconds : 0) + " MB/s";
    const std::size_t width = Width() - 1;  // the last column would wrap on some terminals
    if (line.size() + 14 <= width) {
      const std::size_t inside = width - line.size() - 4;
      const double done =
          totalBytes > 0   ? static_cast<double>(bytes) / static_cast<double>(totalBytes)
          : totalFiles > 0 ? static_cast<double>(files) / static_cast<double>(totalFiles)
                           : 1.0;
      const auto filled = static_cast<std::size_t>(done * static_cast<double>(inside));
      line += "  [" + std::string(filled, '#') + std::string(inside - filled, '.') + "]";
    }
    if (line.size() > width) line.resize(width);
    WriteErr("\r" + line + "\x1b[K");
    shown_ = true;
  }

  void Clear() {
    if (shown_) WriteErr("\r\x1b[K");
    shown_ = false;
  }

 private:
  static std::size_t Width() {
    struct winsize ws {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 20) return ws.ws_col;
    return 80;
  }

  Clock::time_point start_, drawn_;
  bool shown_ = false;
};

// The temporary files of the outputs being written; they outlive every
// thread, the signal watcher's included.
TemporaryFiles& OpenOutputs() {
  static TemporaryFiles* files = new TemporaryFiles;
  return *files;
}

// On SIGINT, SIGTERM or SIGHUP the temporary files of unfinished outputs are
// removed, then the signal ends the process as it would have. Signals the
// caller ignores stay ignored. Call before any worker starts: the workers
// inherit the blocked signals, and one thread waits for them.
void WatchSignals(bool terminal) {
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
    OpenOutputs().RemoveAllAndHold();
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

// Converts the items on a pool of threads; the calling thread prints.
class Runner {
 public:
  Runner(const BatchRequest& request, std::vector<Item>& items, bool terminal)
      : request_(request),
        items_(items),
        terminal_(terminal),
        umask_(ConvertOutput::CurrentUmask()) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (!items_[i].failure.empty()) continue;
      queue_.push_back(i);
      totalBytes_ += items_[i].size;
    }
    // Largest first, so that no big file starts last while the others wait.
    std::stable_sort(queue_.begin(), queue_.end(),
                     [&](std::size_t a, std::size_t b) { return items_[a].size > items_[b].size; });
    done_.resize(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) done_[i] = !items_[i].failure.empty();
  }

  // Returns the number of failed inputs.
  long long Run(const Clock::time_point start) {
    ProgressLine progress(start);
    const std::size_t threads = std::min<std::size_t>(request_.jobs, queue_.size());
    std::vector<std::thread> pool;
    running_ = threads;
    for (std::size_t i = 0; i < threads; ++i) {
      try {
        pool.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        const std::lock_guard lock(mutex_);
        running_ -= threads - i;
        break;
      }
    }
    if (pool.empty() && !queue_.empty()) {
      running_ = 1;
      Work();
    }
    std::unique_lock lock(mutex_);
    for (;;) {
      cv_.wait_for(lock, kRedrawEvery, [&] { return wake_ || running_ == 0; });
      wake_ = false;
      std::vector<std::string> messages;
      for (; cursor_ < items_.size() && done_[cursor_]; ++cursor_)
        if (!items_[cursor_].failure.empty()) messages.push_back(items_[cursor_].failure);
      const bool finished = running_ == 0;
      const std::size_t files = filesDone_;
      const std::uint64_t bytes = bytesDone_;
      lock.unlock();
      if (!messages.empty() && terminal_) progress.Clear();
      for (const std::string& m : messages) WriteErr("corvane: " + m + "\n");
      if (finished) break;
      if (terminal_) progress.Draw(files, queue_.size(), bytes, totalBytes_);
      lock.lock();
    }
    for (std::thread& t : pool) t.join();
    if (terminal_) progress.Clear();
    return std::count_if(items_.begin(), items_.end(),
                         [](const Item& item) { return !item.failure.empty(); });
  }

  std::uint64_t BytesConverted() const { return bytesConverted_; }

 private:
  void Work() {
    std::unique_ptr<TScannerCatalogue> catalogue;
    std::unordered_set<std::string> folders;  // output folders known to exist
    for (;;) {
      const std::size_t next = next_.fetch_add(1);
      if (next >= queue_.size()) break;
      const std::size_t index = queue_[next];
      const Item& item = items_[index];
      std::string failure;
      try {
        if (!catalogue) {
          catalogue = std::make_unique<TScannerCatalogue>();
          catalogue->LoadSettings(request_.settingsFolder);
        }
        Convert(*catalogue, item, folders);
      } catch (const std::exception& e) {
        failure = *e.what() ? e.what() : "Cannot convert \"" + item.input + "\"";
        // A conversion cut short may leave state behind in the writer or
        // the scanner: the next file starts from a fresh catalogue.
        catalogue.reset();
      }
      const std::lock_guard lock(mutex_);
      done_[index] = true;
      ++filesDone_;
      bytesDone_ += item.size;
      if (failure.empty()) {
        bytesConverted_ += item.size;
      } else {
        items_[index].failure = std::move(failure);
        wake_ = true;
        cv_.notify_one();
      }
    }
    const std::lock_guard lock(mutex_);
    if (--running_ == 0) cv_.notify_one();
  }

  void Convert(const TScannerCatalogue& catalogue, const Item& item,
               std::unordered_set<std::string>& folders) {
    TCustomScanner* scanner = catalogue.Instance(item.instance);
    if (!scanner) throw Error("No scanner " + item.instance);
    ConvertInput input(item.input);
    const bool utf8 = input.CheckAndDetectUtf8();
    const Encoding encoding = request_.encoding ? *request_.encoding
                              : utf8            ? Encoding::Utf8
                                                : Encoding::ShiftJis;
    MakeFolders(item.output.substr(0, item.output.rfind('/')), folders);
    ConvertOutput output(item.output, umask_, &OpenOutputs(), false);
    ConvertLines(catalogue.Writer(), *scanner, request_.look, encoding, input, output);
    output.Commit();
  }

  const BatchRequest& request_;
  std::vector<Item>& items_;
  const bool terminal_;
  const mode_t umask_;
  std::vector<std::size_t> queue_;  // indices into items_, largest first
  std::uint64_t totalBytes_ = 0;
  std::atomic<std::size_t> next_{0};

  std::mutex mutex_;  // guards what follows, and the failures of items_
  std::condition_variable cv_;
  std::vector<bool> done_;
  std::size_t cursor_ = 0;  // items before it are reported
  std::size_t running_ = 0;
  std::size_t filesDone_ = 0;
  std::uint64_t bytesDone_ = 0, bytesConverted_ = 0;
  bool wake_ = false;
};

std::string SkippedSummary(const Planner& plan) {
  std::string out;
  long long total = 0;
  std::vector<std::pair<std::string, long long>> byExtension(plan.unclaimed.begin(),
                                                             plan.unclaimed.end());
  for (const auto& [ext, n] : byExtension) total += n;
  std::stable_sort(byExtension.begin(), byExtension.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (total > 0) {
    out += "corvane: skipped " + Count(total, "file", "files") + " that no language claims:";
    const char* separator = " ";
    for (const auto& [ext, n] : byExtension) {
      out +=
          separator + (ext.empty() ? std::string("(no extension)") : ext) + " " + std::to_string(n);
      separator = ", ";
    }
    out += "\n";
  }
  if (plan.notFollowed > 0)
    out += "corvane: skipped " +
           Count(plan.notFollowed, "link to a folder or special file",
                 "links to folders and special files") +
           "\n";
  return out;
}

// Makes the outputs durable with one flush of the output folder's file
// system: a flush per file would cost far more than the conversions on most
// disks. A stopped run needs none: every output is complete or absent.
bool SyncOutputs(const std::string& outDir, bool terminal) {
  if (terminal) WriteErr("\rwriting to the disk...\x1b[K");
  const int fd = ::open(outDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool ok = fd >= 0 && ::syncfs(fd) == 0;
  const int err = errno;
  if (fd >= 0) ::close(fd);
  if (terminal) WriteErr("\r\x1b[K");
  if (!ok)
    WriteErr("corvane: " +
             Format("Cannot write the files in \"%s\". %s", {outDir, std::strerror(err)}) + "\n");
  return ok;
}

}  // namespace

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int RunBatch(const BatchRequest& request) {
  const Clock::time_point start = Clock::now();
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  WatchSignals(terminal);

  struct stat outDir;
  try {
    std::unordered_set<std::string> known;
    MakeFolders(request.outDir, known);
  } catch (const Error& e) {
    WriteErr(std::string("corvane: ") + e.what() + "\n");
    return 1;
  }
  if (::stat(request.outDir.c_str(), &outDir) != 0) {
    WriteErr("corvane: " + OpenFailure(request.outDir, errno) + "\n");
    return 1;
  }

  Planner plan(request, outDir);
  for (const std::string& path : request.paths) plan.AddPath(path);
  Runner runner(request, plan.items, terminal);
  const long long failed = runner.Run(start);
  const bool synced =
      failed == static_cast<long long>(plan.items.size()) || SyncOutputs(request.outDir, terminal);

  const long long skipped =
      plan.notFollowed +
      std::accumulate(plan.unclaimed.begin(), plan.unclaimed.end(), 0LL,
                      [](long long sum, const auto& entry) { return sum + entry.second; });
  WriteErr(SkippedSummary(plan));
  if (terminal) {
    const long long converted = static_cast<long long>(plan.items.size()) - failed;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    WriteErr("corvane: converted " + Count(converted, "file", "files") + " (" +
             Decimal(Megabytes(runner.BytesConverted())) + " MB) in " + Decimal(seconds) + " s, " +
             std::to_string(failed) + " failed, " + std::to_string(skipped) + " skipped\n");
  }
  return failed > 0 || !synced ? 1 : 0;
}

}  // namespace corvane
