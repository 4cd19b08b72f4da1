// What a page does not have, left out of the module: files and the C
// library's character set tables (most of its size otherwise).
//
// Without files, a theme or settings file named by path is reported as
// missing, as on a system without it. Without the tables Shift-JIS cannot
// be turned into Unicode, which only the rtf writer needs, and the module
// offers html, html5 and ansi.
#include <errno.h>
#include <iconv.h>

#include <cstddef>

extern "C" {

iconv_t iconv_open(const char*, const char*) {
  errno = EINVAL;
  return reinterpret_cast<iconv_t>(-1);
}

std::size_t iconv(iconv_t, char**, std::size_t*, char**, std::size_t*) {
  errno = EBADF;
  return static_cast<std::size_t>(-1);
}

int iconv_close(iconv_t) {
  return 0;
}

// The C library's system calls on paths and descriptors (its own answer
// otherwise needs the file system the module is built without).
long __syscall_open(long, long, ...) {
  return -ENOENT;
}
long __syscall_stat64(long, long) {
  return -ENOENT;
}
long __syscall_lstat64(long, long) {
  return -ENOENT;
}
long __syscall_fstat64(long, long) {
  return -EBADF;
}
long __syscall_fstatat64(long, long, long, long) {
  return -ENOENT;
}
long __syscall_faccessat(long, long, long, long) {
  return -ENOENT;
}

}  // extern "C"
