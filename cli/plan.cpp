/*
 * Plans a batch conversion: the paths given become a list of items, each holding an input with its
 * output path and language instance, or the reason it fails. Folders are walked in name order, and
 * a file found there takes the same step as one named directly, which picks the instance and
 * records input and output in lookup maps. Outputs are compared with inputs only once the last
 * path is in, because a later path may be the very file an earlier output would replace. Trouble
 * with one path becomes a failed item, and the others are still planned.
 */
#include "cli/plan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "app/catalogue.h"
#include "cli/languages.h"
#include "cli/output.h"
#include "core/errors.h"
#include "core/file_io.h"

namespace corvane {

namespace {

// An empty folder adds no slash, so names below a walked root stay relative.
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

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// Works on the text alone, so links stay unresolved; when no absolute path can be made, the path
// is normalised as given.
std::string Normal(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) p = path;
  return WithoutTrailingSlashes(p.lexically_normal().string());
}

// The name a given folder has below the output folder: its last component,
// with "." and ".." taken against the current folder; empty for the root.
std::string FolderName(const std::string& path) {
  // From /home/u, both "." and "src/.." give "u".
  const std::string normal = Normal(path);
  return normal == "/" ? std::string() : std::string(FileNameOf(normal));
}

// The folder's path with every link resolved, or its normal form when it
// does not exist (yet).
std::string RealFolder(const std::string& folder) {
  if (char* real = ::realpath(folder.c_str(), nullptr)) {
    std::string out = real;
    std::free(real);
    return out;
  }
  return Normal(folder);
}

// The instance the file's first bytes name, if they name one.
std::optional<std::string_view> FirstBytesInstance(const std::string& path) {
  // Without O_NONBLOCK, opening a named pipe that has no writer would hang the planning.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  return fd.get() < 0 ? std::nullopt : LanguageByContent(FirstBytesOf(fd.get()));
}

std::string OpenFailure(const std::string& path, int err) {
  return Format("Cannot open file \"%s\". %s", {path, std::strerror(err)});
}

using FileId = std::pair<dev_t, ino_t>;

// Keeps references to the instance and the type map and a view of the extension, so the caller's
// values must outlive it.
class Planner {
 public:
  Planner(const std::string& outDir, const struct stat& outDirStat,
          const std::optional<std::string>& instance, std::string_view extension,
          const FileTypeMap& userMap)
      : outDir_(outDir),
        extension_(extension),
        realOutDir_(RealFolder(outDir)),
        outDirId_(outDirStat.st_dev, outDirStat.st_ino),
        instance_(instance),
        userMap_(userMap) {}

  // Uses stat, so a link named by the user is followed even to a folder, unlike the links Walk
  // meets.
  void AddPath(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return AddFailure(path, OpenFailure(path, errno));
    const std::string clean = WithoutTrailingSlashes(path);
    // Only the last component is kept: src/a.c and lib/a.c both aim at a.c in the output folder,
    // and the second one fails in AddFile.
    if (!S_ISDIR(st.st_mode)) return AddFile(path, std::string(FileNameOf(clean)), st);
    if (IsOutDir(st)) {
      plan.notes.push_back(
          Format("\"%s\" is the output folder, so nothing in it is converted", {path}));
      return;
    }
    // The added slash keeps /out2 from counting as inside /out; an output folder of "/" needs its
    // own test, as "//" would match nothing. One answer serves the whole walk, which follows no
    // links and never enters the output folder.
    const std::string real = RealFolder(clean);
    Walk(clean, FolderName(clean), real.starts_with(realOutDir_ + "/") || realOutDir_ == "/");
  }

  // Fails every input whose output would replace an input.
  void CheckOutputs() {
    for (BatchItem& item : plan.items) {
      if (!item.failure.empty()) continue;
      const std::string* input = nullptr;
      // Matches by name first, which also protects an input that is itself a link.
      if (const auto e = entries_.find(EntryOf(item.output)); e != entries_.end()) {
        input = &plan.items[e->second].input;
      } else if (struct stat st; ::lstat(item.output.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // Catches an input reached under another name, such as a hard link or the target of a
        // linked input. An output entry that is a link is not looked through, since a rename
        // replaces only the link.
        if (const auto i = ids_.find({st.st_dev, st.st_ino}); i != ids_.end())
          input = &plan.items[i->second].input;
      }
      if (input)
        item.failure = Format("\"%s\" is not converted: its output \"%s\" is the input \"%s\"",
                              {item.input, item.output, *input});
    }
  }

  BatchPlan plan;

 private:
  bool IsOutDir(const struct stat& st) const { return FileId(st.st_dev, st.st_ino) == outDirId_; }

  // The entry a path names, its folder's links resolved but not its own
  // name's: what a rename onto the path replaces.
  std::string EntryOf(const std::string& path) {
    const std::string clean = WithoutTrailingSlashes(path);
    const std::size_t slash = clean.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : clean.substr(0, slash + 1);
    // Many files share a folder, so each spelling of one is resolved only once.
    auto [it, fresh] = realFolders_.try_emplace(folder);
    if (fresh) it->second = RealFolder(folder);
    return Join(it->second, FileNameOf(clean));
  }

  void Walk(const std::string& folder, const std::string& relative, bool insideOutDir) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
      return AddFailure(folder,
                        Format("Cannot open folder \"%s\". %s", {folder, std::strerror(errno)}));
    std::vector<std::string> names;
    for (;;) {
      // readdir returns null both at the end and on an error; only errno, cleared beforehand,
      // tells them apart.
      errno = 0;
      const dirent* e = ::readdir(dir);
      if (!e) break;
      // Drops "." and ".." along with hidden files and folders.
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    // Saved at once, since closedir may change errno. The folder is closed before any recursion,
    // so deep trees don't pile up open descriptors.
    const int err = errno;
    ::closedir(dir);
    if (err != 0)
      return AddFailure(folder,
                        Format("Cannot read folder \"%s\". %s", {folder, std::strerror(err)}));
    // readdir's order is arbitrary; sorting makes the plan repeatable, including which of two
    // clashing inputs keeps the output.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string path = Join(folder, name);
      const std::string below = Join(relative, name);
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0) {
        AddFailure(path, OpenFailure(path, errno));
      } else if (S_ISDIR(st.st_mode)) {
        if (!IsOutDir(st)) Walk(path, below, insideOutDir);
      } else if (insideOutDir && IsTaggedOutput(path)) {
        // Counted but not planned, or a second run would convert the results of the first.
        ++plan.earlierOutputs;
      } else if (S_ISREG(st.st_mode)) {
        AddFile(path, below, st);
      } else if (!S_ISLNK(st.st_mode)) {
        LeaveOut(st.st_mode, false, path);
      } else if (struct stat target; ::stat(path.c_str(), &target) != 0) {
        AddFile(path, below, st);  // a broken link: fails when it is opened
      } else if (S_ISREG(target.st_mode)) {
        AddFile(path, below, target);
      } else {
        LeaveOut(target.st_mode, true,
                 path);  // a link to a folder is not followed, so no walk can loop
      }
    }
  }

  // A given instance wins, then the name, then the first bytes, so the file is opened only when
  // its name decides nothing.
  void AddFile(const std::string& path, const std::string& below, const struct stat& st) {
    const std::string_view ext = ExtensionOf(below);
    std::string instance;
    if (instance_) {
      instance = *instance_;
    } else if (const auto byName = LanguageByName(catalogue_, below, userMap_)) {
      instance = *byName;
    } else if (const auto byContent = FirstBytesInstance(path)) {
      instance = *byContent;
    } else {
      ++plan.unclaimed[LowerAscii(ext)];
      plan.unclaimedFiles.push_back(path);
      plan.skipped.emplace_back(path, "no language claims it");
      return;
    }
    // The maps hold indexes because growing the vector moves its items; items are only appended,
    // so an index stays right.
    const std::size_t index = plan.items.size();
    // The extension is added, not swapped: with ".html", a.c and a.h become a.c.html and a.h.html
    // and don't clash. The last field is false only for a pipe, device or socket named directly.
    BatchItem item{path,
                   below + std::string(extension_),
                   Join(outDir_, below) + std::string(extension_),
                   std::move(instance),
                   S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0,
                   {},
                   S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)};
    const auto [taken, fresh] = outputs_.emplace(item.output, index);
    if (!fresh)
      item.failure = Format("\"%s\" is not converted: its output \"%s\" is that of \"%s\" already",
                            {path, item.output, plan.items[taken->second].input});
    // Recorded even for an item that just failed: its input must still not be overwritten.
    entries_.emplace(EntryOf(path), index);
    if (!S_ISLNK(st.st_mode)) ids_.emplace(FileId(st.st_dev, st.st_ino), index);
    plan.items.push_back(std::move(item));
  }

  // Counts a device, pipe or socket, or a link to one or to a folder.
  void LeaveOut(mode_t mode, bool link, const std::string& path) {
    // A folder gets here only through a link, as real ones are walked.
    const LeftOut kind = S_ISDIR(mode)    ? LeftOut::FolderLink
                         : S_ISFIFO(mode) ? (link ? LeftOut::PipeLink : LeftOut::Pipe)
                         : S_ISCHR(mode) || S_ISBLK(mode)
                             ? (link ? LeftOut::DeviceLink : LeftOut::Device)
                             : (link ? LeftOut::SocketLink : LeftOut::Socket);
    ++plan.leftOut[static_cast<std::size_t>(kind)];
    ++plan.notFollowed;
    // Indexed by LeftOut, so the order must follow that enum.
    static constexpr const char* kWhy[] = {"a named pipe, not followed",
                                           "a device, not followed",
                                           "a socket, not followed",
                                           "a link to a folder, not followed",
                                           "a link to a named pipe, not followed",
                                           "a link to a device, not followed",
                                           "a link to a socket, not followed"};
    plan.skipped.emplace_back(path, kWhy[static_cast<std::size_t>(kind)]);
  }

  // The message must not be empty: a non-empty failure is what makes CheckOutputs pass over an
  // item without an output.
  void AddFailure(const std::string& path, std::string message) {
    plan.items.push_back(BatchItem{path, {}, {}, {}, 0, std::move(message), true});
  }

  const std::string outDir_;
  const std::string_view extension_;  // of every output
  const std::string realOutDir_;
  const FileId outDirId_;
  const std::optional<std::string>& instance_;
  const FileTypeMap& userMap_;
  const TScannerCatalogue catalogue_;
  std::unordered_map<std::string, std::size_t> outputs_;  // output → item
  // The inputs by the entry that names them and by the file they are.
  std::unordered_map<std::string, std::size_t> entries_;
  // An ordered map, because std::pair has no standard hash.
  std::map<FileId, std::size_t> ids_;
  std::unordered_map<std::string, std::string> realFolders_;
};

}  // namespace

BatchPlan PlanBatch(const std::vector<std::string>& paths, const std::string& outDir,
                    const struct stat& outDirStat, const std::optional<std::string>& instance,
                    std::string_view extension, const FileTypeMap& userMap) {
  Planner planner(outDir, outDirStat, instance, extension, userMap);
  for (const std::string& path : paths) planner.AddPath(path);
  planner.CheckOutputs();
  // plan is a member, so without the move it would be copied.
  return std::move(planner.plan);
}

}  // namespace corvane
