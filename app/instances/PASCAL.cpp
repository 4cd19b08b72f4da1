/*
 * Builds a Pascal scanner with its own colours for comments, directives and numbers, a cleared
 * directive style and package-source mode off, and passes ownership to the caller.
 */
#include "app/instances/instances.h"
#include "scanners/pas_scanner.h"

namespace corvane::instances {

std::unique_ptr<TCustomScanner> MakePASCAL() {
  auto s = std::make_unique<TPasScanner>();
  s->CommentAttri->SetForeground(clNavy);
  s->DirectiveAttri->SetForeground(clGreen);
  s->DirectiveAttri->SetStyle(0);
  s->NumberAttri->SetForeground(clNavy);
  s->SetPackageSource(false);
  s->SetDefaultFilter(
      "Pascal (Delphi) ファイル  (*.pas,*.dpr,*.dpk,*.inc)|*.pas;*.dpr;*.dpk;*.inc");
  return s;
}

}  // namespace corvane::instances
