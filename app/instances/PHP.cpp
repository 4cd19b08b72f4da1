#include "app/instances/instances.h"

namespace corvane::instances {

// Not offered yet.
std::unique_ptr<TCustomScanner> MakePHP() {
  return nullptr;
}

}  // namespace corvane::instances
