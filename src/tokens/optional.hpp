// The core's optional value: the operations of std::optional the core uses,
// in one small class. std::optional instantiates several layers of base
// classes for each type it holds, and a syntax node or attribute of most
// kinds is held in one somewhere.
#pragma once

#include <new>

namespace zelk {

template <class T>
class Optional {
 public:
  // Empty.
  Optional() noexcept {}
  Optional(const T& value) : present_(true) { ::new (static_cast<void*>(&value_)) T(value); }
  Optional(T&& value) : present_(true) {
    ::new (static_cast<void*>(&value_)) T(static_cast<T&&>(value));
  }
  Optional(const Optional& other) : present_(other.present_) {
    if (present_) ::new (static_cast<void*>(&value_)) T(other.value_);
  }
  Optional(Optional&& other) noexcept : present_(other.present_) {
    if (present_) ::new (static_cast<void*>(&value_)) T(static_cast<T&&>(other.value_));
  }
  Optional& operator=(const Optional& other) {
    if (this != &other) {
      if (other.present_)
        emplace(other.value_);
      else
        reset();
    }
    return *this;
  }
  Optional& operator=(Optional&& other) noexcept {
    if (this != &other) {
      if (other.present_)
        emplace(static_cast<T&&>(other.value_));
      else
        reset();
    }
    return *this;
  }
  ~Optional() { reset(); }

  explicit operator bool() const { return present_; }
  bool has_value() const { return present_; }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

  template <class... Args>
  T& emplace(Args&&... args) {
    reset();
    ::new (static_cast<void*>(&value_)) T(static_cast<Args&&>(args)...);
    present_ = true;
    return value_;
  }
  void reset() noexcept {
    if (present_) {
      value_.~T();
      present_ = false;
    }
  }

 private:
  union {
    T value_;
  };
  bool present_ = false;
};

}  // namespace zelk
