// Inputs of the benchmarks: a file named by an environment variable, else a
// bundled example, repeated to about 8 MB.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace corvane::bench {

inline std::string LoadInput(const char* envName, const char* example) {
  constexpr std::size_t kTargetBytes = 8 << 20;
  const char* path = std::getenv(envName);
  const std::string file = path ? path : std::string(CORVANE_EXAMPLES_DIR) + "/" + example;
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.empty()) return text;
  if (text.back() != '\n') text += '\n';
  std::string big;
  big.reserve(kTargetBytes + text.size());
  while (big.size() < kTargetBytes) big += text;
  return big;
}

}  // namespace corvane::bench
