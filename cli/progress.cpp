/*
 * Formats the figures of a run and keeps one progress line up to date on standard error. Draw
 * builds the whole line anew from the counts it is given, fits it to the terminal and writes it
 * over the previous one. Clear wipes it; the two share shown_, so Clear writes nothing when no
 * line stands.
 */
#include "cli/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "cli/messages.h"

namespace corvane {

namespace {

std::size_t TerminalWidth() {
  // A failed query or a reported width under 20 counts as 80, so the width less one is at least
  // 19.
  struct winsize ws {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 20) return ws.ws_col;
  return 80;
}

}  // namespace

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

void ProgressLine::Draw(std::size_t files, std::size_t totalFiles, std::uint64_t bytes,
                        std::uint64_t totalBytes) {
  const Clock::time_point now = Clock::now();
  // drawn_ begins at the start time, so a run shorter than the interval shows no line.
  if (now - drawn_ < kRedrawEvery) return;
  drawn_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::string line = std::to_string(files) + "/" + std::to_string(totalFiles) + " files  " +
                     Decimal(Megabytes(bytes)) + "/" + Decimal(Megabytes(totalBytes)) + " MB  " +
                     Decimal(seconds > 0 ? Megabytes(bytes) / seconds : 0) + " MB/s";
  const std::size_t width = TerminalWidth() - 1;  // the last column would wrap on some terminals
  // 14 is two spaces, two brackets and at least ten cells. With width 79 and 40 characters of
  // text, the bar gets 79 - 40 - 4 = 35 cells.
  if (line.size() + 14 <= width) {
    const std::size_t inside = width - line.size() - 4;
    // When all files are empty the share is taken from the file count; with no files the bar is
    // full.
    const double done =
        totalBytes > 0   ? static_cast<double>(bytes) / static_cast<double>(totalBytes)
        : totalFiles > 0 ? static_cast<double>(files) / static_cast<double>(totalFiles)
                         : 1.0;
    const auto filled = static_cast<std::size_t>(done * static_cast<double>(inside));
    line += "  [" + std::string(filled, '#') + std::string(inside - filled, '.') + "]";
  }
  if (line.size() > width) line.resize(width);
  // The erase sequence removes what a longer earlier line left to the right.
  WriteErr("\r" + line + "\x1b[K");
  shown_ = true;
}

void ProgressLine::Clear() {
  if (shown_) WriteErr("\r\x1b[K");
  shown_ = false;
}

}  // namespace corvane
