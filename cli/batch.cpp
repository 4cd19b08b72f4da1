/*
 * Converts a list of files and folders into one output folder and reports how it went. RunBatch
 * makes and opens the folder, has PlanBatch turn the request into a plan, and passes the plan's
 * items to Runner, whose worker threads convert them while the calling thread prints. The plan is
 * the shared state: an item whose failure text is empty counts as converted, so the planner and
 * the workers both record a failure by filling that text, and the counts and the index page read
 * it afterwards. The index page is written after the workers have ended and before the final flush
 * to disk, so that the flush covers it too.
 */
#include "cli/batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include "app/catalogue.h"
#include "cli/messages.h"
#include "cli/plan.h"
#include "cli/progress.h"
#include "core/encoding.h"
#include "core/errors.h"
#include "core/file_io.h"
#include "core/ini_file.h"

namespace corvane {
namespace {

[[noreturn]] void FolderFailure(const std::string& path, int err) {
  throw Error(Format("Cannot create folder \"%s\". %s", {path, std::strerror(err)}));
}

// Creates the output folder the user named, and any missing parents (links
// followed: the user chose the path).
void MakeFolders(const std::string& folder) {
  if (folder.empty()) return;
  // The full path is tried first, and parents are made only when the system answers ENOENT, so the
  // usual case of an existing parent costs one call.
  if (::mkdir(folder.c_str(), 0777) != 0) {
    int err = errno;
    if (err == ENOENT) {
      // Finds the end of the parent's name, stepping over repeated slashes: in "a/b//c" the last
      // slash is at 4 and the last other character before it at 2, so the parent is "a/b". For
      // "/x" nothing precedes the slash, the search gives npos, and the recursion stops.
      const std::size_t slash = folder.find_last_not_of('/', folder.rfind('/'));
      if (folder.rfind('/') != std::string::npos && slash != std::string::npos) {
        MakeFolders(folder.substr(0, slash + 1));
        err = ::mkdir(folder.c_str(), 0777) == 0 ? 0 : errno;
      }
    }
    // EEXIST is fine when a folder is there, whether it was there before, was just made by another
    // process, or was made by the recursion for a path with a trailing slash ("a/b/" makes "a/b"
    // first). Anything else by that name is an error.
    if (err == EEXIST) {
      struct stat st;
      if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) FolderFailure(folder, err);
    } else if (err != 0) {
      FolderFailure(folder, err);
    }
  }
}

// Opens the folder at relative path below the output folder, making what is
// missing, one component at a time and never through a symbolic link: a link
// planted inside the output folder cannot lead an output elsewhere.
int OpenOutputFolder(int outDir, const std::string& outDirPath, std::string_view relative) {
  // Works on a duplicate, because the loop gives up each level's descriptor as it goes down and
  // the caller's outDir must stay open for the other outputs. An empty relative path returns this
  // duplicate. The lower bound of 3 keeps it off the standard streams.
  int folder = ::fcntl(outDir, F_DUPFD_CLOEXEC, 3);
  if (folder < 0)
    throw Error(Format("Cannot open folder \"%s\". %s", {outDirPath, std::strerror(errno)}));
  std::string shown = outDirPath;
  while (!relative.empty()) {
    const std::size_t slash = relative.find('/');
    const std::string name(relative.substr(0, slash));
    // Drops the component and its slash: "a/b" gives "a" and leaves "b", then gives "b" and leaves
    // nothing, which ends the loop.
    relative.remove_prefix(slash == std::string_view::npos ? relative.size() : slash + 1);
    if (shown.empty() || shown.back() != '/') shown += '/';
    shown += name;
    // parent takes over the descriptor of the level above, so that folder can be set to the
    // child's, and the error paths below can throw without releasing anything by hand.
    const Descriptor parent(folder);
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    folder = ::openat(parent.get(), name.c_str(), flags);
    if (folder < 0 && errno == ENOENT) {
      // Another worker may make the same folder between the two calls, so EEXIST is not an error
      // here. The second open uses the same flags, so a link that appeared in the meantime is
      // still refused.
      if (::mkdirat(parent.get(), name.c_str(), 0777) != 0 && errno != EEXIST)
        FolderFailure(shown, errno);
      folder = ::openat(parent.get(), name.c_str(), flags);
    }
    if (folder >= 0) continue;
    // Saved before fstatat can overwrite it. The error number of the failed open does not reliably
    // tell a link from a plain file, so the entry itself is examined to choose the message; if
    // that fails too, the saved error is reported.
    const int err = errno;
    struct stat st;
    if (::fstatat(parent.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(st.st_mode))
        throw Error(Format(
            "\"%s\" is a symbolic link inside the output folder; no output is written through it",
            {shown}));
      if (!S_ISDIR(st.st_mode)) FolderFailure(shown, EEXIST);
    }
    FolderFailure(shown, err);
  }
  return folder;
}

// The result must not be empty: Work takes an empty text to mean that the conversion succeeded.
// That is why an exception without a message gets a general one here. Running out of memory gets
// its own text, since the exception itself does not name the file.
std::string FailureText(const std::exception& e, const BatchItem& item) {
  if (dynamic_cast<const std::bad_alloc*>(&e))
    return Format("\"%s\" is not converted: out of memory", {item.input});
  return *e.what() ? e.what() : "Cannot convert \"" + item.input + "\"";
}

// Converts the items on a pool of threads; the calling thread prints.
class Runner {
 public:
  // Keeps references to the request and the items, so both must outlive the Runner, and the items
  // must not be added to or moved while it runs, since the queue holds indices into them. Items
  // that failed in planning are not queued, but are marked done from the start, so that Run prints
  // their messages at their place in the input order. The umask is read once, before any worker
  // starts.
  Runner(const BatchRequest& request, std::vector<BatchItem>& items, int outDir, bool terminal)
      : request_(request),
        items_(items),
        outDir_(outDir),
        terminal_(terminal),
        policy_{ConvertOutput::CurrentUmask(), request.force, false, true} {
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
    // No more threads than files: 8 jobs and 3 queued files give 3 threads. An empty queue gives
    // none, and the loop below then makes a single pass to print the planning failures.
    const std::size_t threads = std::min<std::size_t>(request_.jobs, queue_.size());
    std::vector<std::thread> pool;
    // Set before the first thread starts, because a worker may finish and count itself out while
    // others are still being created.
    running_ = threads;
    for (std::size_t i = 0; i < threads; ++i) {
      try {
        pool.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        const std::lock_guard lock(mutex_);
        // Takes off the threads that were never started: if the third of 4 fails, i is 2 and 2 are
        // taken off. It subtracts instead of assigning, since workers already started may have
        // counted themselves out. The run goes on with the threads it has.
        running_ -= threads - i;
        break;
      }
    }
    // If not one thread could be started, the calling thread converts the whole queue itself. Work
    // then brings running_ back to 0, and the loop below prints the failures in one pass.
    if (pool.empty() && !queue_.empty()) {
      running_ = 1;
      Work();
    }
    std::unique_lock lock(mutex_);
    for (;;) {
      // Wakes for a failure, for the end of the last worker, or when the time is up. Ordinary
      // successes do not wake it; they show at the next timed redraw.
      cv_.wait_for(lock, kRedrawEvery, [&] { return wake_ || running_ == 0; });
      wake_ = false;
      std::vector<std::string> messages;
      // Moves over the unbroken run of finished items. If item 1 fails while item 0 is still
      // converting, the cursor stays at 0 and the message for item 1 waits until item 0 is done.
      for (; cursor_ < items_.size() && done_[cursor_]; ++cursor_)
        if (!items_[cursor_].failure.empty()) messages.push_back(items_[cursor_].failure);
      // Read under the same lock as the pass above: once running_ is 0 no item is left undone, so
      // that pass has collected the last messages and the loop may end.
      const bool finished = running_ == 0;
      const std::size_t files = filesDone_;
      const std::uint64_t bytes = bytesDone_;
      // Printing happens without the lock, from copies, so that a slow terminal does not hold up
      // the workers.
      lock.unlock();
      if (!messages.empty() && terminal_) progress.Clear();
      for (const std::string& m : messages) Report(m);
      if (finished) break;
      if (terminal_) progress.Draw(files, queue_.size(), bytes, totalBytes_);
      lock.lock();
    }
    // After the joins no other thread touches the items, so the count below needs no lock. It
    // includes the inputs that failed in planning.
    for (std::thread& t : pool) t.join();
    if (terminal_) progress.Clear();
    return std::count_if(items_.begin(), items_.end(),
                         [](const BatchItem& item) { return !item.failure.empty(); });
  }

  // Takes no lock, so call it after Run has returned.
  std::uint64_t BytesConverted() const { return bytesConverted_; }

 private:
  // The body of each worker: takes the next queue position until none is left, converts outside
  // the lock, then records the outcome under it. An exception derived from std::exception becomes
  // the failure text of that one file, and the worker goes on with the next.
  void Work() {
    std::unique_ptr<TScannerCatalogue> catalogue;
    for (;;) {
      // The atomic step hands each position to one worker only. The counter ends above the queue's
      // size, as each worker takes one position too many before it stops.
      const std::size_t next = next_.fetch_add(1);
      if (next >= queue_.size()) break;
      const std::size_t index = queue_[next];
      const BatchItem& item = items_[index];
      std::string failure;
      try {
        // Made at the first file and inside the try, so that an error while loading settings is
        // reported as a failure of that file instead of ending the thread. The next file then
        // tries again.
        if (!catalogue) {
          catalogue = std::make_unique<TScannerCatalogue>();
          catalogue->SetSyntax(request_.syntax);
          catalogue->LoadSettings(request_.settingsFolder);
        }
        Convert(*catalogue, item);
      } catch (const std::exception& e) {
        failure = FailureText(e, item);
        // A conversion cut short may leave state behind in the writer or
        // the scanner: the next file starts from a fresh catalogue.
        catalogue.reset();
      }
      const std::lock_guard lock(mutex_);
      done_[index] = true;
      ++filesDone_;
      // Failed files count here as well, so that the progress reaches totalBytes_;
      // bytesConverted_, used in the final summary, takes the successes alone.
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
    // The last worker to leave wakes Run, which would otherwise notice the end only at its next
    // timed redraw.
    if (--running_ == 0) cv_.notify_one();
  }

  // Sets up the chain for one file: ConvertLines reads the input and sends its bytes to the
  // transcoder, which passes them on to the output. An exception anywhere leaves before Commit, so
  // a partial result is not put in place.
  void Convert(const TScannerCatalogue& catalogue, const BatchItem& item) {
    TCustomScanner* scanner = catalogue.Instance(item.instance);
    if (!scanner) throw Error("No scanner " + item.instance);
    ConvertInputOptions reading = request_.input;
    reading.regularOnly = item.regular;
    ConvertInput input(item.input, reading);
    const bool utf8 = input.CheckAndDetectUtf8();
    // A forced encoding wins; otherwise the input is read as UTF-8 if it was detected as such, and
    // as Shift_JIS if not.
    const Encoding encoding = request_.encoding ? *request_.encoding
                              : utf8            ? Encoding::Utf8
                                                : Encoding::ShiftJis;
    // Splits "a/b.html" into the folder "a" and the name "b.html". Without a slash the folder is
    // empty, and slash + 1 below wraps from npos to 0, which takes the whole text as the name.
    const std::size_t slash = item.below.rfind('/');
    const std::string_view folderBelow = slash == std::string::npos
                                             ? std::string_view()
                                             : std::string_view(item.below).substr(0, slash);
    const Descriptor folder(OpenOutputFolder(outDir_, request_.outDir, folderBelow));
    ConvertOutput output(folder.get(), item.below.substr(slash + 1), item.output, policy_);
    // Each page is titled by its own file, unless --title names them all.
    const OutputLook* look = &request_.look;
    std::optional<OutputLook> titled;
    if (!look->title) {
      // The title goes into a local copy, because the request's look is shared by the workers. The
      // copy is declared outside the block so that it lives as long as the pointer to it is used.
      titled.emplace(*look);
      titled->title = TitleOfInput(item.input);
      look = &*titled;
    }
    Transcoder transcoder(encoding, request_.outputEncoding,
                          [&output](std::string_view bytes) { output.Write(bytes); });
    ConvertLines(catalogue, *scanner, *look, encoding, input,
                 [&transcoder](std::string_view bytes) { transcoder.Write(bytes); });
    // Must come before Commit: the transcoder writes into the output, so it has to be finished
    // while the output can still take bytes.
    transcoder.Finish();
    output.Commit();
  }

  const BatchRequest& request_;
  std::vector<BatchItem>& items_;
  const int outDir_;
  const bool terminal_;
  const OutputPolicy policy_;
  std::vector<std::size_t> queue_;  // indices into items_, largest first
  // Sum of the queued sizes, fixed once the constructor is done, so it is read without the lock.
  std::uint64_t totalBytes_ = 0;
  std::atomic<std::size_t> next_{0};

  std::mutex mutex_;  // guards what follows, and the failures of items_
  std::condition_variable cv_;
  // One flag per item, in input order. The bits of a vector<bool> share storage, so even writes to
  // different items need the mutex.
  std::vector<bool> done_;
  std::size_t cursor_ = 0;  // items before it are reported
  // Workers that have not finished yet; Run ends when it reaches 0.
  std::size_t running_ = 0;
  std::size_t filesDone_ = 0;
  std::uint64_t bytesDone_ = 0, bytesConverted_ = 0;
  // Set by a worker when a file fails and cleared by Run. It keeps a wake-up that arrives while
  // Run is printing and not waiting.
  bool wake_ = false;
};

// Copies the counts into a list to sort them by number, largest first, with ties in the plan's
// order. Counts of 2 for "a", 5 for "b" and 1 for no extension give a total of 8 and the list "b
// 5, a 2, (no extension) 1". The result is empty when nothing was skipped, and the caller then
// prints nothing.
std::string SkippedSummary(const BatchPlan& plan) {
  std::string out;
  long long total = 0;
  std::vector<std::pair<std::string, long long>> byExtension(plan.unclaimed.begin(),
                                                             plan.unclaimed.end());
  for (const auto& [ext, n] : byExtension) total += n;
  std::stable_sort(byExtension.begin(), byExtension.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (total > 0) {
    out += "skipped " + Count(total, "file", "files") + " that no language claims:";
    const char* separator = " ";
    for (const auto& [ext, n] : byExtension) {
      out +=
          separator + (ext.empty() ? std::string("(no extension)") : ext) + " " + std::to_string(n);
      separator = ", ";
    }
  }
  return out;
}

// "skipped 2 named pipes, 1 link to a folder": what a walk left out by kind.
std::string LeftOutSummary(const BatchPlan& plan) {
  static constexpr std::pair<const char*, const char*> kNames[] = {
      {"named pipe", "named pipes"},
      {"device", "devices"},
      {"socket", "sockets"},
      {"link to a folder", "links to folders"},
      {"link to a named pipe", "links to named pipes"},
      {"link to a device", "links to devices"},
      {"link to a socket", "links to sockets"},
  };
  // The table is indexed by the values of LeftOut, so its rows must keep the order of that
  // enumeration. This check catches a missing or extra row, but not two rows swapped.
  static_assert(std::size(kNames) == static_cast<std::size_t>(LeftOut::Count));
  std::string out;
  for (std::size_t kind = 0; kind < std::size(kNames); ++kind)
    if (const long long n = plan.leftOut[kind]; n > 0)
      out += (out.empty() ? "skipped " : ", ") + Count(n, kNames[kind].first, kNames[kind].second);
  return out;
}

// Makes the outputs durable with one flush of the output folder's file
// system: a flush per file would cost far more than the conversions on most
// disks. A stopped run needs none: every output is complete or absent.
bool SyncOutputs(int outDir, const std::string& outDirPath, bool terminal) {
  if (terminal) WriteErr("\rwriting to the disk...\x1b[K");
  const bool ok = ::syncfs(outDir) == 0;
  // Saved at once, because writing to the terminal below may change errno before the message is
  // built.
  const int err = errno;
  if (terminal) WriteErr("\r\x1b[K");
  if (!ok) Report(Format("Cannot write the files in \"%s\". %s", {outDirPath, std::strerror(err)}));
  return ok;
}

// Warns about the settings files of the languages in the plan that are
// there but cannot be used.
void WarnAboutSettings(const BatchPlan& plan, const std::string& folder) {
  // A set, so that a language with many files is warned about once.
  std::set<std::string> instances;
  for (const BatchItem& item : plan.items)
    if (item.failure.empty()) instances.insert(item.instance);
  const TScannerCatalogue catalogue;
  for (const std::string& instance : instances)
    if (const TCustomScanner* scanner = catalogue.Instance(instance))
      if (const std::string problem = SettingsFileProblem(SettingsFileOf(folder, *scanner));
          !problem.empty())
        Warn(problem);
}

// Text for the page: markup characters as references, bytes that are not
// UTF-8 (a file name may hold any) as U+FFFD.
void AppendText(std::string_view text, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  // Advances by the length of what was consumed: a valid sequence is copied whole and skips the
  // step at the end, while everything else moves on by one byte. Control characters below 0x20,
  // tab and newline included, are valid UTF-8 but are replaced as well.
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        if (const std::size_t n = ValidUtf8Sequence(p + i, text.size() - i);
            n > 0 && (n > 1 || static_cast<unsigned char>(c) >= 0x20)) {
          out.append(text.substr(i, n));
          i += n;
          continue;
        }
        out += "\xEF\xBF\xBD";
    }
    ++i;
  }
}

// A relative link to the path, every byte but letters, digits, "-._~" and
// "/" percent-encoded: it names the file exactly, whatever its bytes.
void AppendHref(std::string_view path, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : path) {
    // The unsigned value keeps the two hex digits within the table for bytes above 127: 0xC3 gives
    // 12 and 3, so "%C3". A space becomes "%20", and a colon "%3A", so that a name such as "a:b"
    // is not read as a link with a scheme.
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
        std::strchr("-._~/", c) != nullptr) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
}

// The index page of a run: the outputs as a tree of their folders, then
// what was not converted and why.
std::string IndexPage(const BatchPlan& plan, const std::string& outDir,
                      std::string_view extension) {
  std::vector<const BatchItem*> done;
  for (const BatchItem& item : plan.items)
    if (item.failure.empty()) done.push_back(&item);
  // Sorting by path puts the files of one folder next to each other, since they share a prefix.
  // The loop below relies on this to open each folder's list once.
  std::stable_sort(done.begin(), done.end(),
                   [](const BatchItem* a, const BatchItem* b) { return a->below < b->below; });
  std::string page = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
  AppendText(outDir, page);
  page +=
      "</title>\n<style>\n"
      "body{font-family:sans-serif}\n"
      "ul{list-style:none;padding-left:1.5em}\n"
      ".why{color:#666}\n"
      "@media (prefers-color-scheme:dark){body{background:#1e1e1e;color:#ddd}a{color:#8ab4f8}"
      ".why{color:#999}}\n"
      "</style>\n</head>\n<body>\n<h1>";
  page += Count(static_cast<long long>(done.size()), "file", "files") + " converted</h1>\n<ul>\n";
  std::vector<std::string> open;  // the folders of the list now open
  for (const BatchItem* item : done) {
    std::vector<std::string_view> parts;
    std::string_view rest = item->below;
    for (std::size_t slash; (slash = rest.find('/')) != std::string_view::npos;) {
      parts.push_back(rest.substr(0, slash));
      rest.remove_prefix(slash + 1);
    }
    // Counts the leading folders shared with the previous file, closes the lists beyond them and
    // opens the new ones. With "a", "b" open and a file in "a/c", same is 1: "b" is closed, "a"
    // stays and "c" is opened.
    std::size_t same = 0;
    while (same < open.size() && same < parts.size() && open[same] == parts[same]) ++same;
    for (; open.size() > same; open.pop_back()) page += "</ul></li>\n";
    for (; open.size() < parts.size(); open.emplace_back(parts[open.size()])) {
      page += "<li>";
      AppendText(parts[open.size()], page);
      page += "/\n<ul>\n";
    }
    page += "<li><a href=\"";
    AppendHref(item->below, page);
    page += "\">";
    // The input's name: the output's without the extension added.
    AppendText(rest.substr(0, rest.size() - std::min(rest.size(), extension.size())), page);
    page += "</a></li>\n";
  }
  for (; !open.empty(); open.pop_back()) page += "</ul></li>\n";
  page += "</ul>\n";
  // Failures of planned items come first, from planning and converting alike, followed by the
  // files the plan skipped.
  std::vector<std::pair<std::string, std::string>> left;
  for (const BatchItem& item : plan.items)
    if (!item.failure.empty()) left.emplace_back(item.input, item.failure);
  left.insert(left.end(), plan.skipped.begin(), plan.skipped.end());
  if (!left.empty()) {
    page += "<h2>Not converted</h2>\n<ul>\n";
    for (const auto& [path, why] : left) {
      page += "<li>";
      AppendText(path, page);
      page += " <span class=\"why\">(";
      AppendText(why, page);
      page += ")</span></li>\n";
    }
    page += "</ul>\n";
  }
  page += "</body>\n</html>\n";
  return page;
}

// Writes the index page, as safely as any output; an index.html that is
// not one this program wrote, or that is an output itself, stays.
void WriteIndex(const BatchPlan& plan, int outDir, const std::string& outDirPath,
                std::string_view extension) {
  const std::string shown =
      outDirPath + (outDirPath.empty() || outDirPath.back() == '/' ? "" : "/") + "index.html";
  // An item that failed blocks the index page too, as the name belongs to that input. Only the top
  // level matters: "a/index.html" is no conflict.
  for (const BatchItem& item : plan.items)
    if (item.below == "index.html") {
      Report(Format("no index page: \"%s\" is the output of \"%s\"", {shown, item.input}));
      return;
    }
  struct stat st;
  if (::fstatat(outDir, "index.html", &st, AT_SYMLINK_NOFOLLOW) == 0 && !IsTaggedOutput(shown)) {
    Report(Format("no index page: \"%s\" is not one this program wrote, so it is left as it is",
                  {shown}));
    return;
  }
  try {
    // The second value, where Runner passes request.force, is false: forcing applies to the
    // converted files and not to the index page.
    const OutputPolicy policy{ConvertOutput::CurrentUmask(), false, false, true};
    ConvertOutput output(outDir, "index.html", shown, policy);
    output.Write(IndexPage(plan, outDirPath, extension));
    output.Commit();
  } catch (const Error& e) {
    // Reported only; a missing index page does not change the exit status.
    Report(e.what());
  }
}

}  // namespace

// A path that cannot be examined, such as a missing one, gives false.
bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int RunBatch(const BatchRequest& request) {
  const Clock::time_point start = Clock::now();
  // Standard error is tested, since the progress line and the summary are written there.
  const bool terminal = ::isatty(STDERR_FILENO) == 1;

  struct stat outDirStat;
  try {
    MakeFolders(request.outDir);
  } catch (const Error& e) {
    Report(e.what());
    return 1;
  }
  // Opened once and used as the base for the outputs, the index page and the flush, so they all
  // refer to the same folder even if its path is renamed during the run.
  const Descriptor outDir(::open(request.outDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (outDir.get() < 0 || ::fstat(outDir.get(), &outDirStat) != 0) {
    Report(Format("Cannot open folder \"%s\". %s", {request.outDir, std::strerror(errno)}));
    return 1;
  }

  // Not const: the workers write their failures into its items, and the steps after Run read them
  // there.
  BatchPlan plan = PlanBatch(request.paths, request.outDir, outDirStat, request.instance,
                             FormatExtension(request.look.format), request.types);
  for (const std::string& note : plan.notes) Report(note);
  WarnAboutSettings(plan, request.settingsFolder);
  Runner runner(request, plan.items, outDir.get(), terminal);
  const long long failed = runner.Run(start);
  // Planning failures are among the failed: 10 items with 2 failed in planning and 1 in converting
  // give 7.
  const long long converted = static_cast<long long>(plan.items.size()) - failed;
  if (request.index && converted > 0)
    WriteIndex(plan, outDir.get(), request.outDir, FormatExtension(request.look.format));
  const bool synced = converted == 0 || SyncOutputs(outDir.get(), request.outDir, terminal);

  const long long skipped =
      plan.notFollowed +
      std::accumulate(plan.unclaimed.begin(), plan.unclaimed.end(), 0LL,
                      [](long long sum, const auto& entry) { return sum + entry.second; });
  if (const std::string unclaimed = SkippedSummary(plan); !unclaimed.empty()) {
    Report(unclaimed);
    // Each by name, so that none goes unseen.
    for (const std::string& file : plan.unclaimedFiles) Report("  \"" + file + "\"");
  }
  if (const std::string leftOut = LeftOutSummary(plan); !leftOut.empty()) Report(leftOut);
  // With failures the reason has already been printed, so this is for a run that found nothing to
  // convert.
  if (converted == 0 && failed == 0) Report("no file was converted");
  if (terminal) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    WriteErr("corvane: converted " + Count(converted, "file", "files") + " (" +
             Decimal(Megabytes(runner.BytesConverted())) + " MB) in " + Decimal(seconds) + " s, " +
             std::to_string(failed) + " failed, " + std::to_string(skipped) + " skipped\n");
  }
  return failed > 0 || converted == 0 || !synced ? 1 : 0;
}

}  // namespace corvane
