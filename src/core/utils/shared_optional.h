#pragma once

#include <memory>
#include <optional>
#include <utility>

// An optional value kept once on the heap and shared by every copy: a record that is copied
// often (a thread's messages, its rows) and holds a large part only now and then stays the size
// of a pointer. The value never changes in place; a new one is assigned whole, so copies made
// before keep the old one.
template <typename T>
class SharedOptional {
 public:
  SharedOptional() = default;
  SharedOptional(std::nullopt_t) {}  // NOLINT(google-explicit-constructor): as std::optional
  SharedOptional(T value)            // NOLINT(google-explicit-constructor)
      : value_(std::make_shared<const T>(std::move(value))) {}
  SharedOptional(std::optional<T> value) {  // NOLINT(google-explicit-constructor)
    if (value) value_ = std::make_shared<const T>(std::move(*value));
  }

  bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_.get(); }
  const T& value() const {
    if (!value_) throw std::bad_optional_access();
    return *value_;
  }
  T value_or(T fallback) const { return value_ ? *value_ : std::move(fallback); }
  void reset() { value_.reset(); }
  template <typename... Args>
  const T& emplace(Args&&... args) {
    value_ = std::make_shared<const T>(std::forward<Args>(args)...);
    return *value_;
  }
  // A copy of the value, for code that takes a std::optional.
  operator std::optional<T>() const {  // NOLINT(google-explicit-constructor)
    return value_ ? std::optional<T>(*value_) : std::nullopt;
  }

  friend bool operator==(const SharedOptional& a, const SharedOptional& b) {
    if (a.value_ == b.value_) return true;
    if (!a.value_ || !b.value_) return false;
    return *a.value_ == *b.value_;
  }
  friend bool operator==(const SharedOptional& a, std::nullopt_t) { return !a.value_; }

 private:
  std::shared_ptr<const T> value_;
};
