/*
 * Builds a TFoxproScanner owned by the caller, its default filter covering *.prg files.
 */
#include "app/instances/instances.h"
#include "scanners/foxpro_scanner.h"

namespace corvane::instances {

std::unique_ptr<TCustomScanner> MakeFOXPRO() {
  auto s = std::make_unique<TFoxproScanner>();
  s->SetDefaultFilter("Foxpro ファイル  (*.prg)|*.prg");
  return s;
}

}  // namespace corvane::instances
