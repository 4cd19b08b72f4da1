#include "core/state_pool.h"

#include <deque>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace corvane {

namespace {

// Texts never move once stored (a deque keeps its elements in place), so
// a view handed out stays valid while others are added.
struct Pool {
  std::shared_mutex mutex;
  std::deque<std::string> texts{std::string()};  // number 0: none
  std::unordered_map<std::string_view, int> numbers;
};

Pool& ThePool() {
  static Pool* pool = new Pool;  // never destroyed: scanners may outlive statics
  return *pool;
}

}  // namespace

int InternState(std::string_view text) {
  if (text.size() > kStateTextLimit) return 0;
  Pool& pool = ThePool();
  {
    std::shared_lock lock(pool.mutex);
    if (const auto it = pool.numbers.find(text); it != pool.numbers.end()) return it->second;
  }
  std::unique_lock lock(pool.mutex);
  if (const auto it = pool.numbers.find(text); it != pool.numbers.end()) return it->second;
  if (pool.texts.size() >= static_cast<std::size_t>(kStatePoolLimit)) return 0;
  const int id = static_cast<int>(pool.texts.size());
  const std::string& stored = pool.texts.emplace_back(text);
  pool.numbers.emplace(stored, id);
  return id;
}

std::string_view StateText(int id) {
  Pool& pool = ThePool();
  std::shared_lock lock(pool.mutex);
  if (id <= 0 || static_cast<std::size_t>(id) >= pool.texts.size()) return {};
  return pool.texts[static_cast<std::size_t>(id)];
}

}  // namespace corvane
