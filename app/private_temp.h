// The per-user private folder that holds the application's temporary HTML
// file, so no other user can plant a file or a link where it is written.
#pragma once

#include <string>

namespace corvane {

// Returns a folder that exists, is a real directory (not a link), belongs
// to the current user and grants nobody else any access (mode 0700).
// It is <base>/corvane-<uid>, where base is $TMPDIR when set and absolute,
// else /tmp; the folder is created with mode 0700 when missing, and a folder
// of ours with wider rights is narrowed to 0700. When that name is taken by
// anything else (another user's folder, a link, a file), a fresh folder made
// by mkdtemp under base is used instead. Throws Error with a message naming
// the folder when none can be had.
std::string PrivateTempFolder();

// PrivateTempFolder() + "/" + name, with a symbolic link (or anything but
// a regular file or a folder) at that name removed, so that writing the file
// never follows a link planted there.
std::string PrivateTempFile(const std::string& name);

}  // namespace corvane
