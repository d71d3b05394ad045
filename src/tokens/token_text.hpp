// The bytes a token buffer's records point into. Appends are the hot path of
// every builder (a template's names, an identifier, a copied range): here
// one within the capacity is a compare and a copy, where std::string goes
// through its general out-of-line append. Not NUL-terminated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "lib/compiler.hpp"
#include "tokens/vec.hpp"

namespace zelk {

class TokenText {
 public:
  TokenText() = default;
  TokenText(std::string_view s) { append(s); }  // NOLINT: text converts implicitly

  const char* data() const { return bytes_.data(); }
  char* data() { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  std::size_t capacity() const { return bytes_.capacity(); }
  char operator[](std::size_t i) const { return bytes_[i]; }
  char& operator[](std::size_t i) { return bytes_[i]; }
  char back() const { return bytes_.back(); }
  operator std::string_view() const { return {bytes_.data(), bytes_.size()}; }
  std::string str() const { return std::string(data(), size()); }

  // `p` may point into this text.
  ZELK_ALWAYS_INLINE void append(const char* p, std::size_t n) {
    if (bytes_.capacity() - bytes_.size() < n) {
      append_growing(p, n);
      return;
    }
    char* const to = bytes_.extend(n);
    // Names and template texts are short: a call to memcpy would cost more
    // than their bytes, which two overlapping word copies move.
    if (n >= 8 && n <= 16) {
      std::memcpy(to, p, 8);
      std::memcpy(to + n - 8, p + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(to, p, 4);
      std::memcpy(to + n - 4, p + n - 4, 4);
    } else if (n < 4) {
      for (std::size_t i = 0; i < n; ++i) to[i] = p[i];
    } else {
      std::memcpy(to, p, n);
    }
  }
  void append(std::string_view s) { append(s.data(), s.size()); }
  ZELK_ALWAYS_INLINE void push_back(char c) { *bytes_.extend(1) = c; }
  // `p` may point into this text.
  void assign(const char* p, std::size_t n) {
    if (n > 0 && holds(p)) {
      std::memmove(data(), p, n);
      bytes_.resize(n);
      return;
    }
    bytes_.clear();
    append(p, n);
  }
  void assign(std::string_view s) { assign(s.data(), s.size()); }
  TokenText& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  void reserve(std::size_t n) { bytes_.reserve(n); }
  void resize(std::size_t n) { bytes_.resize(n); }
  void clear() { bytes_.clear(); }
  void swap(TokenText& other) noexcept { bytes_.swap(other.bytes_); }
  // Hands the bytes over (null when there are none), to be freed with
  // std::free; the text is left empty.
  char* release() { return bytes_.release(); }

  friend bool operator==(const TokenText& a, std::string_view b) {
    return std::string_view(a) == b;
  }

 private:
  // Whether `p` points into the bytes; compared as addresses, since `p` may
  // point into any array.
  bool holds(const char* p) const {
    const auto from = reinterpret_cast<std::uintptr_t>(p);
    const auto first = reinterpret_cast<std::uintptr_t>(data());
    return from >= first && from - first < size();
  }
  // Grows first, finding `p` again where it pointed into the old bytes.
  ZELK_NOINLINE void append_growing(const char* p, std::size_t n) {
    const bool own = holds(p);
    const std::size_t at = own ? static_cast<std::size_t>(p - data()) : 0;
    bytes_.reserve(vec_detail::grown_capacity(bytes_.capacity(), bytes_.size(), n, 1));
    if (own) p = data() + at;
    std::memcpy(bytes_.extend(n), p, n);
  }

  Vec<char> bytes_;
};

}  // namespace zelk
