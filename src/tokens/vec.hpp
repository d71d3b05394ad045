// The core's growable array: the operations of std::vector the core uses,
// in one small class. Each element type of std::vector instantiates a stack
// of allocator, relocation and construction templates, and the core has a
// vector for most kinds of syntax node; this one instantiates a handful of
// short functions per type over allocation code shared by all types.
// Trivially copyable elements (token records, indexes) grow in place with
// realloc, are copied whole, and may be appended in runs the caller writes.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "lib/compiler.hpp"

namespace zelk {

namespace vec_detail {
// Storage for `count` elements of `size` bytes; throws std::bad_alloc.
void* allocate(std::size_t count, std::size_t size);
// `p` (or null) resized to `count` elements of `size` bytes, its contents
// kept; throws std::bad_alloc.
void* reallocate(void* p, std::size_t count, std::size_t size);
void release(void* p) noexcept;
// The capacity to grow to from `capacity` to hold `more` elements of
// `size` bytes past `used`; throws std::bad_alloc where that overflows.
std::size_t grown_capacity(std::size_t capacity, std::size_t used, std::size_t more,
                           std::size_t size);
// Frees storage not yet handed over (an element's constructor threw).
struct Storage {
  explicit Storage(void* storage) : p(storage) {}
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;
  ~Storage() { release(p); }
  void* take() {
    void* const q = p;
    p = nullptr;
    return q;
  }
  void* p;
};
}  // namespace vec_detail

template <class T>
class Vec {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  Vec() = default;
  explicit Vec(std::size_t n) { resize(n); }
  Vec(std::initializer_list<T> items) { append_copies(items.begin(), items.size()); }
  Vec(const Vec& other) { append_copies(other.data_, other.size_); }
  Vec(Vec&& other) noexcept { swap(other); }
  Vec& operator=(const Vec& other) {
    if (this != &other) {
      clear();
      append_copies(other.data_, other.size_);
    }
    return *this;
  }
  Vec& operator=(Vec&& other) noexcept {
    Vec(static_cast<Vec&&>(other)).swap(*this);
    return *this;
  }
  ~Vec() {
    clear();
    // Most of the syntax tree's lists stay empty: no call for those.
    if (data_ != nullptr) vec_detail::release(data_);
  }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& front() { return data_[0]; }
  const T& front() const { return data_[0]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }

  void reserve(std::size_t n) {
    if (n > capacity_) reallocate(n);
  }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == capacity_) return grow_and_emplace(static_cast<Args&&>(args)...);
    T* slot = ::new (static_cast<void*>(data_ + size_)) T(static_cast<Args&&>(args)...);
    ++size_;
    return *slot;
  }
  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(static_cast<T&&>(value)); }
  void pop_back() { data_[--size_].~T(); }
  // Appends `n` elements for the caller to write and returns the first.
  // Inlined into every appender, where it is a compare and an add.
  ZELK_ALWAYS_INLINE T* extend(std::size_t n) {
    static_assert(std::is_trivially_copyable_v<T>, "written in place, never constructed");
    if (capacity_ - size_ < n)
      reallocate(vec_detail::grown_capacity(capacity_, size_, n, sizeof(T)));
    T* const first = data_ + size_;
    size_ += n;
    return first;
  }
  // Appends copies of [first, last), which must not lie in this array.
  void append(const T* first, const T* last) {
    append_copies(first, static_cast<std::size_t>(last - first));
  }
  void assign(const T* first, const T* last) {
    clear();
    append(first, last);
  }
  // Hands the storage over (null when there is none), to be freed with
  // std::free; the array is left empty.
  T* release() {
    static_assert(std::is_trivially_destructible_v<T>, "no destructor is run");
    T* const storage = data_;
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    return storage;
  }
  void clear() {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (std::size_t i = size_; i > 0; --i) data_[i - 1].~T();
    }
    size_ = 0;
  }
  // Grows with value-initialised elements or drops from the back.
  void resize(std::size_t n) {
    if constexpr (std::is_trivial_v<T>) {
      // Value-initialised is zeroed.
      if (n <= size_) {
        size_ = n;
      } else {
        const std::size_t more = n - size_;
        std::memset(static_cast<void*>(extend(more)), 0, more * sizeof(T));
      }
      return;
    }
    while (size_ > n) pop_back();
    reserve(n);
    while (size_ < n) emplace_back();
  }
  void swap(Vec& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  void append_copies(const T* first, std::size_t count) {
    if (count == 0) return;
    if constexpr (std::is_trivially_copyable_v<T>) {
      std::memcpy(static_cast<void*>(extend(count)), first, count * sizeof(T));
    } else {
      reserve(vec_detail::grown_capacity(capacity_, size_, count, sizeof(T)));
      for (std::size_t i = 0; i < count; ++i) emplace_back(first[i]);
    }
  }
  // The new element is made in the new storage before the old elements
  // move, so that arguments referring to an element stay valid.
  template <class... Args>
  T& grow_and_emplace(Args&&... args) {
    const std::size_t n = vec_detail::grown_capacity(capacity_, size_, 1, sizeof(T));
    vec_detail::Storage grown(vec_detail::allocate(n, sizeof(T)));
    T* const to = static_cast<T*>(grown.p);
    T* slot = ::new (static_cast<void*>(to + size_)) T(static_cast<Args&&>(args)...);
    move_into(to);
    data_ = static_cast<T*>(grown.take());
    capacity_ = n;
    ++size_;
    return *slot;
  }
  void reallocate(std::size_t n) {
    if constexpr (std::is_trivially_copyable_v<T>) {
      data_ = static_cast<T*>(vec_detail::reallocate(data_, n, sizeof(T)));
      capacity_ = n;
      return;
    }
    vec_detail::Storage grown(vec_detail::allocate(n, sizeof(T)));
    move_into(static_cast<T*>(grown.p));
    data_ = static_cast<T*>(grown.take());
    capacity_ = n;
  }
  // Moves the elements to `to` and frees the old storage.
  void move_into(T* to) noexcept {
    static_assert(std::is_nothrow_move_constructible_v<T>, "elements move without throwing");
    for (std::size_t i = 0; i < size_; ++i) {
      ::new (static_cast<void*>(to + i)) T(static_cast<T&&>(data_[i]));
      data_[i].~T();
    }
    vec_detail::release(data_);
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace zelk
