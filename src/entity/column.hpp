#pragma once
// One per-slot column of the entity table: a contiguous array whose every access is bounds
// checked, so a stale or corrupt slot number is an internal failure instead of a stray write.
// Elements are wrapped in a one-member cell so a bool column is a real array of bools (the
// standard vector of bool hands out proxies, not references).
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "fixed/error.hpp"

namespace kobrant {

[[noreturn]] void column_index_failure(std::size_t index, std::size_t length);

template <class T>
class Column {
 public:
  using value_type = T;

  // The length is kept beside the cells so the check at every access is one compare; a
  // moved-from column is empty.
  Column() = default;
  // A copy keeps the source's room, so a copied battle's first new slot does not move every column.
  Column(const Column& o) {
    cells_.reserve(o.cells_.capacity());
    cells_.assign(o.cells_.begin(), o.cells_.end());
    size_ = cells_.size();
  }
  Column(Column&& o) noexcept : cells_(std::move(o.cells_)), size_(cells_.size()) { o.forget(); }
  Column& operator=(const Column& o) {
    if (this == &o) return *this;
    cells_.reserve(o.cells_.capacity());
    cells_ = o.cells_;
    size_ = cells_.size();
    return *this;
  }
  Column& operator=(Column&& o) noexcept {
    if (this != &o) {
      cells_ = std::move(o.cells_);
      size_ = cells_.size();
      o.forget();
    }
    return *this;
  }
  ~Column() = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](std::size_t i) {
    if (i >= size_) column_index_failure(i, size_);
    return cells_.data()[i].v;
  }
  const T& operator[](std::size_t i) const {
    if (i >= size_) column_index_failure(i, size_);
    return cells_.data()[i].v;
  }

  // Unchecked read for the queries that are defined to answer "no" past the end.
  const T* find(std::size_t i) const { return i < size_ ? &cells_.data()[i].v : nullptr; }

  // The first n elements' bytes, to copy or compare a whole column at once: only for elements
  // without padding, whose equal bytes are equal values.
  std::span<const std::byte> bytes(std::size_t n) const;

  struct Cell;
  // The first n elements without a check per access: a hot loop over the slots checks the
  // length once, here, and then indexes freely below n.
  template <class C, class Ref>
  class Span {
   public:
    Span() = default;
    explicit Span(C* p) : p_(p) {}
    Ref operator[](std::size_t i) const { return p_[i].v; }
   private:
    C* p_ = nullptr;
  };
  using View = Span<const Cell, const T&>;
  using MutView = Span<Cell, T&>;
  View view(std::size_t n) const {
    if (n > size_) column_index_failure(n - 1, size_);
    return View(cells_.data());
  }
  MutView view(std::size_t n) {
    if (n > size_) column_index_failure(n - 1, size_);
    return MutView(cells_.data());
  }

  void push_back(const T& v) {
    cells_.push_back(Cell{v});
    size_ = cells_.size();
  }
  void push_back(T&& v) {
    cells_.push_back(Cell{std::move(v)});
    size_ = cells_.size();
  }
  void clear() {
    cells_.clear();
    size_ = 0;
  }
  void reserve(std::size_t n) { cells_.reserve(n); }
  // New elements take value-initialised T.
  void resize(std::size_t n) {
    cells_.resize(n);
    size_ = cells_.size();
  }

  friend bool operator==(const Column& a, const Column& b) { return a.cells_ == b.cells_; }

  // Iteration in slot order, yielding the elements themselves.
  template <class Cells, class Ref>
  class Iter {
   public:
    using difference_type = std::ptrdiff_t;
    using value_type = T;
    Iter() = default;
    explicit Iter(Cells p) : p_(p) {}
    Ref operator*() const { return p_->v; }
    Iter& operator++() { ++p_; return *this; }
    Iter operator++(int) { Iter t = *this; ++p_; return t; }
    friend bool operator==(const Iter&, const Iter&) = default;
   private:
    Cells p_ = nullptr;
  };
  struct Cell {
    T v{};
    friend bool operator==(const Cell&, const Cell&) = default;
  };
  using iterator = Iter<Cell*, T&>;
  using const_iterator = Iter<const Cell*, const T&>;
  iterator begin() { return iterator(cells_.data()); }
  iterator end() { return iterator(cells_.data() + cells_.size()); }
  const_iterator begin() const { return const_iterator(cells_.data()); }
  const_iterator end() const { return const_iterator(cells_.data() + cells_.size()); }

 private:
  void forget() noexcept {
    cells_.clear();
    size_ = 0;
  }

  std::vector<Cell> cells_;
  std::size_t size_ = 0;
};

template <class T>
std::span<const std::byte> Column<T>::bytes(std::size_t n) const {
  static_assert(std::has_unique_object_representations_v<Cell>, "bytes of a padded element");
  if (n > size_) column_index_failure(n - 1, size_);
  return std::as_bytes(std::span<const Cell>(cells_.data(), n));
}

}  // namespace kobrant
