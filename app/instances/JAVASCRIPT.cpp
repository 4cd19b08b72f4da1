/*
 * Builds a TJScriptScanner owned by the caller, its default filter covering *.js files.
 */
#include "app/instances/instances.h"
#include "scanners/jscript_scanner.h"

namespace corvane::instances {

std::unique_ptr<TCustomScanner> MakeJAVASCRIPT() {
  auto s = std::make_unique<TJScriptScanner>();
  s->SetDefaultFilter("Javascript ファイル  (*.js)|*.js");
  return s;
}

}  // namespace corvane::instances
