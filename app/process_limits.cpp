/*
 * Works out how many processors this process may use and how many of them other work occupies.
 * UsableProcessors() takes the affinity mask and lowers it to the control group's quota;
 * BusyProcessors() turns the load average and task count into a share of the usable ones. The
 * overloads that take plain numbers or text hold the arithmetic, while the others read the kernel
 * and pass the values on. A quota of 0 means "no limit" all along that path. Nothing is cached, so
 * a later call sees changed limits.
 */
#include "app/process_limits.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "core/file_io.h"

namespace corvane {

namespace {

constexpr std::string_view kGroupRoot = "/sys/fs/cgroup";

// Processors a quota of that many microseconds per period allows, rounded
// up; 0 for no quota.
unsigned ProcessorsOfQuota(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  // Rounds up, so 150000 of 100000 gives (150000 + 99999) / 100000 = 2. The cap of 65536 keeps a
  // huge quota within unsigned.
  return static_cast<unsigned>(std::min<long long>((quota + period - 1) / period, 1 << 16));
}

// The CPU quota of the process's control group in processors, 0 for none:
// the tightest cpu.max ("max 100000" or "200000 100000") of version 2, else
// version 1's cfs files.
unsigned ControlGroupProcessors() {
  // 0 means no quota seen yet, so the first one found is taken as it is: min with 0 would lose it.
  // A missing cpu.max reads as empty text and counts as no quota.
  unsigned tightest = 0;
  for (const std::string& folder : ControlGroupFolders())
    if (const unsigned n = ProcessorsOfCpuMax(ReadKernelFile(folder + "/cpu.max")))
      tightest = tightest == 0 ? n : std::min(tightest, n);
  if (tightest > 0) return tightest;
  std::istringstream lines(ReadKernelFile("/proc/self/cgroup"));
  for (std::string line; std::getline(lines, line);) {
    // "4:cpu,cpuacct:/path" for version 1.
    const std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    // The added commas make this a whole-word match: ",cpu,cpuacct," holds ",cpu,", but ",cpuset,"
    // does not.
    if (("," + controllers + ",").find(",cpu,") == std::string::npos) continue;
    const std::string root = std::string(kGroupRoot) + "/" + controllers;
    // The first folder with a readable quota decides, even when it says -1, which
    // ProcessorsOfQuota turns into 0.
    for (const std::string& folder : {root + line.substr(second + 1), root}) {
      const std::string quota = ReadKernelFile(folder + "/cpu.cfs_quota_us");
      if (quota.empty()) continue;
      return ProcessorsOfQuota(std::atoll(quota.c_str()),
                               std::atoll(ReadKernelFile(folder + "/cpu.cfs_period_us").c_str()));
    }
  }
  return 0;
}

}  // namespace

std::string ReadKernelFile(const std::string& path) {
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return {};
  std::string text;
  char buf[4096];
  // Reads to the end because /proc files report no useful size. A failed read keeps the text so
  // far, and reading stops soon after 1 MiB.
  for (ssize_t n; (n = ::read(fd.get(), buf, sizeof buf)) > 0 && text.size() < (1u << 20);)
    text.append(buf, static_cast<std::size_t>(n));
  return text;
}

std::vector<std::string> ControlGroupFolders() {
  std::vector<std::string> folders;
  std::istringstream lines(ReadKernelFile("/proc/self/cgroup"));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("0::")) continue;
    std::string dir = std::string(kGroupRoot) + line.substr(3);
    while (dir.size() > kGroupRoot.size() && dir.back() == '/') dir.pop_back();
    // "0::/a/b" yields /sys/fs/cgroup/a/b, /sys/fs/cgroup/a, then /sys/fs/cgroup, where the size
    // test ends the walk.
    for (;;) {
      folders.push_back(dir);
      const std::size_t slash = dir.rfind('/');
      if (dir.size() <= kGroupRoot.size() || slash < kGroupRoot.size()) break;
      dir.resize(slash);
    }
    break;
  }
  return folders;
}

unsigned ProcessorsOfCpuMax(std::string_view text) {
  std::istringstream max{std::string(text)};
  std::string quota;
  long long period = 0;
  if (!(max >> quota >> period) || quota == "max") return 0;
  return ProcessorsOfQuota(std::atoll(quota.c_str()), period);
}

unsigned UsableProcessors(unsigned affinity, unsigned quota) {
  // hardware_concurrency() may return 0 when it cannot tell, hence the floor of 1.
  const unsigned n = std::max(1u, affinity);
  return quota > 0 ? std::min(n, quota) : n;
}

unsigned BusyProcessors(unsigned usable, unsigned running, unsigned online) {
  if (running <= 1 || online == 0) return 0;
  const unsigned long long others = running - 1;
  // Rounded to the nearest: 4 usable, 5 running and 8 online give (4 * 4 + 4) / 8 = 2.
  return static_cast<unsigned>(
      std::min<unsigned long long>(usable, (others * usable + online / 2) / online));
}

unsigned BusyProcessors(unsigned usable) {
  // "0.50 0.40 0.30 3/250 12345": the last minute's average, then the
  // tasks running now of all. The larger of the two, so that a moment's
  // lull on a busy machine does not start threads that would wait.
  std::istringstream load(ReadKernelFile("/proc/loadavg"));
  double minute = 0;
  std::string b, c, tasks;
  if (!(load >> minute >> b >> c >> tasks)) return 0;
  const auto now = static_cast<unsigned>(std::atol(tasks.c_str()));
  // The 1 added stands for the caller, which the three-argument form takes off again. An average
  // of 0.50 gives 2; the cap keeps the cast in range.
  const auto recent = static_cast<unsigned>(std::min(minute + 0.5, 1e6)) + 1;
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return BusyProcessors(usable, std::max(now, recent),
                        online > 0 ? static_cast<unsigned>(online) : usable);
}

unsigned UsableProcessors() {
  unsigned affinity = std::thread::hardware_concurrency();
  if (cpu_set_t set; ::sched_getaffinity(0, sizeof set, &set) == 0)
    affinity = static_cast<unsigned>(CPU_COUNT(&set));
  return UsableProcessors(affinity, ControlGroupProcessors());
}

}  // namespace corvane
