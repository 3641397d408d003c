#pragma once
// Process-wide settings that a test fixture changes and must put back: Save()
// records a variable's current value, Restore() writes every recorded value
// back (last saved first) and forgets them. Restoring at destruction is a
// safety net; fixtures call Restore() where the order of their teardown needs it.
#include <functional>
#include <utility>
#include <vector>

class SavedGlobals {
 public:
  SavedGlobals() = default;
  SavedGlobals(const SavedGlobals&) = delete;
  SavedGlobals& operator=(const SavedGlobals&) = delete;
  ~SavedGlobals() { Restore(); }

  template <typename T>
  void Save(T& variable) {
    restores_.push_back([&variable, value = variable] { variable = value; });
  }
  template <typename... T>
  void SaveAll(T&... variables) {
    (Save(variables), ...);
  }

  void Restore() {
    for (auto it = restores_.rbegin(); it != restores_.rend(); ++it) (*it)();
    restores_.clear();
  }

 private:
  std::vector<std::function<void()>> restores_;
};
