#include "app/instances/instances.h"

namespace corvane::instances {

// Not offered yet.
std::unique_ptr<TCustomScanner> MakeINNO() {
  return nullptr;
}

}  // namespace corvane::instances
