/*
 * Builds a THTMLScanner owned by the caller, its default filter covering *.htm and *.html.
 */
#include "app/instances/instances.h"
#include "scanners/html_scanner.h"

namespace corvane::instances {

std::unique_ptr<TCustomScanner> MakeHTML() {
  auto s = std::make_unique<THTMLScanner>();
  s->SetDefaultFilter("HTML ドキュメント  (*.htm,*.html)|*.htm;*.html");
  return s;
}

}  // namespace corvane::instances
