/*
 * Builds a TJavaScanner owned by the caller, its default filter covering *.java files.
 */
#include "app/instances/instances.h"
#include "scanners/java_scanner.h"

namespace corvane::instances {

std::unique_ptr<TCustomScanner> MakeJAVA() {
  auto s = std::make_unique<TJavaScanner>();
  s->SetDefaultFilter("Java ファイル  (*.java)|*.java");
  return s;
}

}  // namespace corvane::instances
