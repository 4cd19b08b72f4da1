// What a folder conversion shows on a terminal: a progress line redrawn in
// place while it runs, and the figures of its summary.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

using Clock = std::chrono::steady_clock;

// Redrawn at most this often.
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// "1 file", "2 files".
std::string Count(long long n, std::string_view one, std::string_view many);
// One decimal: "12.3".
std::string Decimal(double value);
double Megabytes(std::uint64_t bytes);

// files/total files, MB/total MB, MB/s and a bar, on standard error.
class ProgressLine {
 public:
  explicit ProgressLine(Clock::time_point start) : start_(start), drawn_(start) {}

  void Draw(std::size_t files, std::size_t totalFiles, std::uint64_t bytes,
            std::uint64_t totalBytes);
  void Clear();

 private:
  Clock::time_point start_, drawn_;
  bool shown_ = false;
};

}  // namespace corvane
