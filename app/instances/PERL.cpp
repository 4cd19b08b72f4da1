/*
 * Builds a Perl scanner with clNone as the SpaceAttri foreground and its own default filter; the
 * caller owns it.
 */
#include "app/instances/instances.h"
#include "scanners/perl_scanner.h"

namespace corvane::instances {

std::unique_ptr<TCustomScanner> MakePERL() {
  auto s = std::make_unique<TPerlScanner>();
  s->SpaceAttri->SetForeground(clNone);
  s->SetDefaultFilter("Perl ファイル  (*.pl,*.pm,*.cgi)|*.pl;*.pm;*.cgi");
  return s;
}

}  // namespace corvane::instances
