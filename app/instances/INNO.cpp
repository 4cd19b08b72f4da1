/*
 * Builds a caller-owned TInnoScanner for *.iss files, clearing the foreground and style of
 * constants so neither sets them apart.
 */
#include "app/instances/instances.h"
#include "scanners/inno_scanner.h"

namespace corvane::instances {

std::unique_ptr<TCustomScanner> MakeINNO() {
  auto s = std::make_unique<TInnoScanner>();
  s->SetDefaultFilter("Inno Setup スクリプト  (*.iss)|*.iss");
  s->ConstantAttri->SetForeground(clNone);
  s->ConstantAttri->SetStyle(0);
  return s;
}

}  // namespace corvane::instances
