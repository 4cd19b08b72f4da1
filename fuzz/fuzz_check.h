// What the fuzz targets do when an invariant breaks: say which, and abort so
// libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace corvane {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

}  // namespace corvane
