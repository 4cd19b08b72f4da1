/*
 * Colours the code blocks inside existing HTML pages and replaces the pages in place. ColourPages
 * takes the paths one by one; folders go through ColourFolder, which walks them recursively, and
 * both hand single pages to ColourPage. That reads the page, lets HighlightCodeBlocks produce the
 * new text, and commits it only if something changed and the file on disk is still the one it
 * read. One Totals passes through the calls and gives the closing summary and the exit status.
 */
#include "cli/blocks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "app/code_blocks.h"
#include "cli/messages.h"
#include "cli/output.h"
#include "core/errors.h"
#include "core/file_io.h"

namespace corvane {

namespace {

// pages counts the pages read in full, and changed those rewritten or, in a dry run, those that
// would be. coloured and left count blocks, not pages.
struct Totals {
  long long pages = 0, changed = 0, coloured = 0, left = 0, failed = 0;
};

bool IsPageName(std::string_view name) {
  auto ends = [&](std::string_view ext) {
    // The name must be longer than the extension, so a file called just ".html" is no page. The
    // comparison ignores ASCII case: "A.HTM" matches.
    if (name.size() <= ext.size()) return false;
    for (std::size_t k = 0; k < ext.size(); ++k) {
      char c = name[name.size() - ext.size() + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != ext[k]) return false;
    }
    return true;
  };
  return ends(".html") || ends(".htm");
}

// Device and inode tell whether it is the same file, size and times whether it was touched. The
// change time also catches an edit whose modification time was set back. The access time is left
// out, because reading the page may alter it.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

void Fail(Totals& totals, const std::string& shown, const std::string& why) {
  Report(shown + ": " + why);
  ++totals.failed;
}

// One page: name inside the open folder, shown as shown.
void ColourPage(int folder, const std::string& name, const std::string& shown,
                const ConvertOptions& options, bool dryRun, Totals& totals) {
  // O_NONBLOCK keeps the open from hanging on a named pipe without a writer; the check for a
  // regular file below then turns the pipe away. O_NOFOLLOW makes a link fail with ELOOP.
  const Descriptor fd(
      ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ELOOP)
      Fail(totals, shown, "is a symbolic link; links are not followed, the page is left as it is");
    else
      Fail(totals, shown, std::string("cannot be read. ") + std::strerror(errno));
    return;
  }
  struct stat before;
  // Examines the open descriptor, not the name, so the answer and the times kept in before belong
  // to the very file that is read.
  if (::fstat(fd.get(), &before) != 0 || !S_ISREG(before.st_mode)) {
    Fail(totals, shown, "is not a regular file; left as it is");
    return;
  }
  std::string page;
  // The size is just a starting point; the loop reads to the end of the file even if it has grown.
  page.reserve(static_cast<std::size_t>(before.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Fail(totals, shown, std::string("cannot be read. ") + std::strerror(errno));
      return;
    }
    if (n == 0) break;
    page.append(buffer, static_cast<std::size_t>(n));
  }
  ++totals.pages;
  std::string refusal;
  const HighlightedPage result = HighlightCodeBlocks(page, options, &refusal);
  // A refused page has been counted in pages but is not a failure, so it does not affect the exit
  // status. The same holds for single blocks left as they are.
  if (!refusal.empty()) {
    Report(shown + ": " + refusal + "; left as it is");
    return;
  }
  long long coloured = 0, left = 0;
  for (const BlockOutcome& b : result.blocks) {
    if (b.kind == BlockOutcome::Kind::Converted) {
      ++coloured;
      continue;
    }
    ++left;
    Report(shown + ":" + std::to_string(b.line) + ": the block in \"" + b.language +
           "\" is left as it is: " + b.why);
  }
  totals.coloured += coloured;
  totals.left += left;
  // A dry run stops here: it has reported the blocks and counts the page as one to change, but
  // opens no output.
  if (!result.changed || dryRun) {
    if (result.changed) ++totals.changed;
    return;
  }
  OutputPolicy policy;
  policy.umask = ConvertOutput::CurrentUmask();
  try {
    ConvertOutput out(folder, name, shown, policy);
    out.Write(result.page);
    struct stat now;
    // Looks at the name again after the new text is written and just before the commit, so that an
    // edit made in the meantime is kept. A link put in the page's place is examined itself and so
    // does not match.
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(before, now)) {
      Fail(totals, shown, "changed while it was being coloured; left as it is");
      return;  // the new page is removed with `out`
    }
    out.Commit();
    ++totals.changed;
  } catch (const Error& e) {
    Fail(totals, shown, std::string(e.what()));
  }
}

void ColourFolder(int folder, const std::string& shown, const ConvertOptions& options, bool dryRun,
                  Totals& totals) {
  // The directory stream takes over the descriptor it is given and closes it at the end, so it
  // gets a duplicate; folder stays open for the calls in the loop and remains the caller's to
  // close.
  const int copy = ::dup(folder);
  if (copy < 0) return Fail(totals, shown, std::string("cannot be read. ") + std::strerror(errno));
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(copy), ::closedir);
  if (!dir) {
    ::close(copy);
    return Fail(totals, shown, std::string("cannot be read. ") + std::strerror(errno));
  }
  // The listing is read to its end before any page is rewritten, so files that appear during the
  // rewriting do not enter the walk. Sorting gives a steady order of messages. Names starting with
  // a dot are skipped, which also leaves out "." and "..".
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir.get()))
    if (e->d_name[0] != '.') names.emplace_back(e->d_name);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = shown + (shown.ends_with('/') ? "" : "/") + name;
    struct stat st;
    // An entry that vanished since the listing is passed over in silence.
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      const Descriptor sub(
          ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub.get() < 0) {
        Fail(totals, path, std::string("cannot be read. ") + std::strerror(errno));
        continue;
      }
      ColourFolder(sub.get(), path, options, dryRun, totals);
    } else if (IsPageName(name) && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
      ColourPage(folder, name, path, options, dryRun, totals);
    }
  }
}

}  // namespace

int ColourPages(const std::vector<std::string>& paths, const ConvertOptions& options, bool dryRun) {
  Totals totals;
  for (const std::string& path : paths) {
    struct stat st;
    // lstat does not follow a final link, so a link to a folder is not walked but goes on to
    // ColourPage, which refuses it. A file named directly is taken whatever its extension.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      const Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (folder.get() < 0)
        Fail(totals, path, std::string("cannot be read. ") + std::strerror(errno));
      else
        ColourFolder(folder.get(), path, options, dryRun, totals);
      continue;
    }
    // Splits the path so that the page is read and replaced relative to one open folder:
    // "a/b.html" gives "a" and "b.html", "/b.html" gives "/", and "b.html" gives ".".
    const std::size_t slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const Descriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || name.empty()) {
      Fail(totals, path, std::string("cannot be read. ") + std::strerror(errno ? errno : ENOENT));
      continue;
    }
    ColourPage(folder.get(), name, path, options, dryRun, totals);
  }
  WriteErr(Printable(std::to_string(totals.pages) + (totals.pages == 1 ? " page, " : " pages, ") +
                     std::to_string(totals.changed) + (dryRun ? " to change: " : " changed: ") +
                     std::to_string(totals.coloured) + " blocks coloured, " +
                     std::to_string(totals.left) + " left as they are" +
                     (totals.failed ? ", " + std::to_string(totals.failed) + " not done" : "")) +
           "\n");
  return totals.failed ? 1 : 0;
}

}  // namespace corvane
