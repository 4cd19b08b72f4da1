/*
 * Builds a PHP scanner that keeps the attributes it was constructed with and replaces only the
 * default filter.
 */
#include "app/instances/instances.h"
#include "scanners/php_scanner.h"

namespace corvane::instances {

std::unique_ptr<TCustomScanner> MakePHP() {
  auto s = std::make_unique<TPHPScanner>();
  s->SetDefaultFilter("PHP ファイル  (*.php,*.php3,*.phtml,*.inc)|*.php;*.php3;*.phtml;*.inc");
  return s;
}

}  // namespace corvane::instances
