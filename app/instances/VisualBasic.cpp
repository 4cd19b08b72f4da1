/*
 * Builds a Visual Basic scanner, setting nothing but its default filter, which covers *.bas alone.
 */
#include "app/instances/instances.h"
#include "scanners/vb_scanner.h"

namespace corvane::instances {

std::unique_ptr<TCustomScanner> MakeVisualBasic() {
  auto s = std::make_unique<TVBScanner>();
  s->SetDefaultFilter("Visual Basic ファイル  (*.bas)|*.bas");
  return s;
}

}  // namespace corvane::instances
