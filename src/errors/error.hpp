// Errors are values: a syntax error holds one or more messages, each with a
// start and an end span, and travels upward through Result<T>.
#pragma once

#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "tokens/token.hpp"
#include "tokens/vec.hpp"

namespace zelk {

struct ErrorMessage {
  std::string message;
  Span start;
  Span end;
};

// Small and cheap to move: a failure is the rare path, so the messages live
// behind one pointer and every member that touches them is out of line. A
// Result<T> then carries a pointer, not a vector, and inlines no vector code.
class Error {
 public:
  Error() = default;
  Error(Error&& other) noexcept : messages_(other.messages_) { other.messages_ = nullptr; }
  Error(const Error& other);
  Error& operator=(Error&& other) noexcept {
    if (this != &other) {
      release();
      messages_ = other.messages_;
      other.messages_ = nullptr;
    }
    return *this;
  }
  Error& operator=(const Error& other);
  ~Error() { release(); }

  // An error at one span.
  static Error at(Span span, std::string message);
  // An error spanning a construct: the span of its first and of its last token.
  static Error spanning(Span first, Span last, std::string message);
  // The same for a literal message: the string is made out of line, not at
  // each of the many call sites.
  static Error at(Span span, const char* message);
  static Error spanning(Span first, Span last, const char* message);
  // A message of several pieces, `{"capture `", name, "` is taken"}`, joined
  // out of line: a failure is cold, and a std::string built at the call
  // site would put its growth and cleanup code into every caller.
  static Error at(Span span, std::initializer_list<std::string_view> pieces);
  static Error spanning(Span first, Span last, std::initializer_list<std::string_view> pieces);
  // Appends the messages of `other` after this error's own.
  void combine(Error other);
  const Vec<ErrorMessage>& messages() const;

 private:
  void release() noexcept {
    if (messages_) free_messages(messages_);
    messages_ = nullptr;
  }
  static void free_messages(Vec<ErrorMessage>* messages) noexcept;

  Vec<ErrorMessage>* messages_ = nullptr;
};

// The pieces as one string, made out of line: for messages a callee takes
// as a std::string.
std::string join(std::initializer_list<std::string_view> pieces);

// Thrown, never returned, when the core breaks one of its own invariants (a
// template that does not lex, a value read from a failed Result): the frame's
// catch turns it into the "internal error in zelk_macros" diagnostic instead
// of aborting the compiler.
[[noreturn]] void internal_error(const char* what);  // `what`: a literal

// Value or Error. `Result<void>` is spelled `Status`.
//
// A plain union and a flag rather than std::variant: Result is instantiated
// for dozens of types in every unit, and the variant machinery behind each
// would be much of the core's generated code.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : ok_(true) { ::new (static_cast<void*>(&value_)) T(std::move(value)); }
  Result(Error error) : ok_(false) { ::new (static_cast<void*>(&error_)) Error(std::move(error)); }
  Result(Result&& other) : ok_(other.ok_) { construct_from(std::move(other)); }
  Result(const Result& other) : ok_(other.ok_) { construct_from(other); }
  Result& operator=(Result other) {
    destroy();
    ok_ = other.ok_;
    construct_from(std::move(other));
    return *this;
  }
  ~Result() { destroy(); }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok(); }
  T& value() & { return checked_value(); }
  T&& value() && { return std::move(checked_value()); }
  const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
  T& operator*() & { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  Error& error() & { return checked_error(); }
  Error&& error() && { return std::move(checked_error()); }
  const Error& error() const& { return const_cast<Result*>(this)->checked_error(); }

 private:
  template <class R>
  void construct_from(R&& other) {
    if (ok_) {
      ::new (static_cast<void*>(&value_)) T(std::forward<R>(other).value_);
    } else {
      ::new (static_cast<void*>(&error_)) Error(std::forward<R>(other).error_);
    }
  }
  void destroy() {
    if (ok_) {
      value_.~T();
    } else {
      error_.~Error();
    }
  }
  T& checked_value() {
    if (!ok_) internal_error("value of a failed result");
    return value_;
  }
  Error& checked_error() {
    if (ok_) internal_error("error of a successful result");
    return error_;
  }

  union {
    T value_;
    Error error_;
  };
  bool ok_;
};

// The error sits in a union and is destroyed only when the status failed (a
// successful status holds an empty one), so that the compiler sees a
// successful Status has nothing to destroy: a ZELK_TRY compiles to a test and
// a branch, with no destructor call on its path.
class [[nodiscard]] Status {
 public:
  Status() : failed_(false) { ::new (static_cast<void*>(&error_)) Error(); }
  Status(Error error) : failed_(true) {
    ::new (static_cast<void*>(&error_)) Error(std::move(error));
  }
  Status(Status&& other) noexcept : failed_(other.failed_) {
    ::new (static_cast<void*>(&error_)) Error(std::move(other.error_));
  }
  Status(const Status& other) : failed_(other.failed_) {
    ::new (static_cast<void*>(&error_)) Error(other.error_);
  }
  Status& operator=(Status other) noexcept {
    error_ = std::move(other.error_);
    failed_ = other.failed_;
    return *this;
  }
  ~Status() {
    if (failed_) error_.~Error();
  }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  // Empty for a successful status.
  Error& error() & { return error_; }
  Error&& error() && { return std::move(error_); }
  const Error& error() const& { return error_; }

 private:
  union {
    Error error_;
  };
  bool failed_;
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
