/*
 * Builds a TIniScanner owned by the caller, its default filter covering *.ini files.
 */
#include "app/instances/instances.h"
#include "scanners/ini_scanner.h"

namespace corvane::instances {

std::unique_ptr<TCustomScanner> MakeINI() {
  auto s = std::make_unique<TIniScanner>();
  s->SetDefaultFilter("INI ファイル  (*.ini)|*.ini");
  return s;
}

}  // namespace corvane::instances
