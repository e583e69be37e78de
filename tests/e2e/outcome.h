// What a step of a page object came to, as a value: done, or why not, in
// words that make a readable failure. The page objects' core asserts
// nothing: the tests' page objects turn a failed outcome into a GoogleTest
// failure, and the benchmark prints the reason and stops.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tavirel::e2e {

// A step that does something: done, or why not.
class [[nodiscard]] Outcome {
 public:
  static Outcome Done() { return Outcome(); }
  static Outcome Failed(std::string why) { return Outcome(std::move(why)); }

  explicit operator bool() const { return !failed_; }
  // Why it failed; empty when it was done.
  const std::string& Why() const { return why_; }

 private:
  Outcome() = default;
  explicit Outcome(std::string why) : failed_(true), why_(std::move(why)) {}

  bool failed_ = false;
  std::string why_;
};

// A step that looks for something: what it found, or why nothing.
template <typename T>
class [[nodiscard]] Found {
 public:
  Found(T value) : value_(std::move(value)) {}
  static Found Missing(std::string why) { return Found(std::nullopt, std::move(why)); }

  explicit operator bool() const { return value_.has_value(); }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return &*value_; }
  // Why nothing was found; empty when something was.
  const std::string& Why() const { return why_; }

 private:
  Found(std::nullopt_t, std::string why) : why_(std::move(why)) {}

  std::optional<T> value_;
  std::string why_;
};

}  // namespace tavirel::e2e
