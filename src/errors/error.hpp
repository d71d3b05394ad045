// Errors are values: a syntax error holds one or more messages, each with a
// start and an end span, and travels upward through Result<T>.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tokens/token.hpp"

namespace zelk {

struct ErrorMessage {
  std::string message;
  Span start;
  Span end;
};

class Error {
 public:
  Error() = default;
  // An error at one span.
  static Error at(Span span, std::string message) {
    return spanning(span, span, std::move(message));
  }
  // An error spanning a construct: the span of its first and of its last token.
  static Error spanning(Span first, Span last, std::string message) {
    Error e;
    e.messages_.push_back({std::move(message), first, last});
    return e;
  }
  // Appends the messages of `other` after this error's own.
  void combine(Error other) {
    for (auto& m : other.messages_) messages_.push_back(std::move(m));
  }
  const std::vector<ErrorMessage>& messages() const { return messages_; }

 private:
  std::vector<ErrorMessage> messages_;
};

// Value or Error. `Result<void>` is spelled `Status`.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const T& value() const& { return std::get<0>(v_); }
  T& operator*() & { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  Error& error() & { return std::get<1>(v_); }
  Error&& error() && { return std::get<1>(std::move(v_)); }
  const Error& error() const& { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)), failed_(true) {}
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  Error& error() & { return error_; }
  Error&& error() && { return std::move(error_); }
  const Error& error() const& { return error_; }

 private:
  Error error_;
  bool failed_ = false;
};

}  // namespace zelk

// Early return of an error; keeps the order of checks visible at the call site.
#define ZELK_CONCAT_INNER(a, b) a##b
#define ZELK_CONCAT(a, b) ZELK_CONCAT_INNER(a, b)
#define ZELK_TRY(expr)                                                      \
  do {                                                                      \
    auto&& zelk_try_result_ = (expr);                                       \
    if (!zelk_try_result_.ok()) return std::move(zelk_try_result_).error(); \
  } while (0)
// `ZELK_TRY_ASSIGN(auto x, parse_type(in));`
#define ZELK_TRY_ASSIGN(decl, expr) ZELK_TRY_ASSIGN_IMPL(ZELK_CONCAT(zelk_r_, __LINE__), decl, expr)
#define ZELK_TRY_ASSIGN_IMPL(tmp, decl, expr)   \
  auto tmp = (expr);                            \
  if (!tmp.ok()) return std::move(tmp).error(); \
  decl = std::move(tmp).value()
