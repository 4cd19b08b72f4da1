// What the system lets this process use, as the kernel tells it in /proc
// and in the control group's files: read by the desktop program before it
// loads a file and by the command line before it starts threads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The whole text of a small file of the kernel's (/proc, /sys); empty when
// it cannot be read.
std::string ReadKernelFile(const std::string& path);

// The folders of this process's control group (version 2) below
// /sys/fs/cgroup: its own first, then every ancestor up to the root, each of
// which may limit it. Empty when the process is in no version 2 group.
std::vector<std::string> ControlGroupFolders();

// The processors this process may run on: those of its affinity mask, no
// more than its control group's CPU quota allows; at least 1.
unsigned UsableProcessors();
// The same from the processors of the affinity mask and those of the quota
// (0 for none).
unsigned UsableProcessors(unsigned affinity, unsigned quota);
// The processors a control group's cpu.max ("max 100000", "150000 100000":
// microseconds a period) allows, a part of one counting as one; 0 for no
// quota.
unsigned ProcessorsOfCpuMax(std::string_view text);

// Of the usable processors, about how many other work keeps busy: the tasks
// the kernel has running or ready (/proc/loadavg: now, or on average over
// the last minute, whichever is more) but the caller, as a share of the
// online processors.
unsigned BusyProcessors(unsigned usable);
// The same from the tasks running or ready, the caller included, and the
// processors online.
unsigned BusyProcessors(unsigned usable, unsigned running, unsigned online);

}  // namespace corvane
