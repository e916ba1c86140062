#pragma once
// An owned child that copies deeply: definitions own every nested shape and block, and a copy
// of a definition must share nothing with its source.
#include <memory>
#include <utility>

#include "fixed/debug_text.hpp"

namespace kobrant {

template <class T>
class Box {
 public:
  Box() : p_(std::make_unique<T>()) {}
  Box(T value) : p_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit by design
  Box(const Box& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }

  friend bool operator==(const Box& a, const Box& b) {
    if (!a.p_ || !b.p_) return a.p_ == b.p_;
    return *a.p_ == *b.p_;
  }

 private:
  // Empty only after a move; copies and comparisons of such a box stay defined.
  std::unique_ptr<T> p_;
};

// The debug text shows the child itself; nothing marks the box.
template <class T>
struct dbg::Decl<Box<T>> {
  static constexpr Deref value{};
};

}  // namespace kobrant
