/*
 * Builds a TDfmScanner owned by the caller, its default filter covering *.dfm and *.xfm.
 */
#include "app/instances/instances.h"
#include "scanners/dfm_scanner.h"

namespace corvane::instances {

std::unique_ptr<TCustomScanner> MakeBORLANDFORM() {
  auto s = std::make_unique<TDfmScanner>();
  s->SetDefaultFilter("Borland フォーム ファイル  (*.dfm;*.xfm)|*.dfm;*.xfm");
  return s;
}

}  // namespace corvane::instances
