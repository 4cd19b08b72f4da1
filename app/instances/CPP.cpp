/*
 * Builds a caller-owned TCppScanner whose filter covers C and C++ sources and headers, with no
 * foreground for spaces.
 */
#include "app/instances/instances.h"
#include "scanners/cpp_scanner.h"

namespace corvane::instances {

std::unique_ptr<TCustomScanner> MakeCPP() {
  auto s = std::make_unique<TCppScanner>();
  s->SetDefaultFilter("C++ ファイル  (*.c,*.cpp,*.h,*.hpp)|*.c;*.cpp;*.h;*.hpp");
  s->SpaceAttri->SetForeground(clNone);
  return s;
}

}  // namespace corvane::instances
