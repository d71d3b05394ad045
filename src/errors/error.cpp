/*
 * Builds, merges and reads the message list behind an `Error`, and throws when an invariant is
 * broken. The factory overloads all end in the `spanning` that takes a std::string, which
 * allocates the list. A null list stands for no messages, so copying, combining and reading test
 * the pointer before they use it.
 */
#include "errors/error.hpp"
#include "tokens/vec.hpp"

#include <exception>

namespace zelk {

namespace {

// What internal_error throws; the frame's catch reports what().
class InternalError final : public std::exception {
 public:
  explicit InternalError(const char* what) : what_(what) {}
  const char* what() const noexcept override { return what_; }

 private:
  const char* what_;  // a literal
};

}  // namespace

Error::Error(const Error& other)
    : messages_(other.messages_ ? new Vec<ErrorMessage>(*other.messages_) : nullptr) {}

Error& Error::operator=(const Error& other) {
  // The copy is made in a temporary and then moved in, so if an allocation throws, this error
  // keeps its old messages.
  if (this != &other) *this = Error(other);
  return *this;
}

Error Error::at(Span span, std::string message) {
  return spanning(span, span, std::move(message));
}

Error Error::spanning(Span first, Span last, std::string message) {
  Error e;
  e.messages_ = new Vec<ErrorMessage>();
  e.messages_->push_back({std::move(message), first, last});
  return e;
}

Error Error::at(Span span, const char* message) {
  return spanning(span, span, std::string(message));
}

Error Error::spanning(Span first, Span last, const char* message) {
  return spanning(first, last, std::string(message));
}

Error Error::at(Span span, std::initializer_list<std::string_view> pieces) {
  return spanning(span, span, pieces);
}

Error Error::spanning(Span first, Span last, std::initializer_list<std::string_view> pieces) {
  return spanning(first, last, join(pieces));
}

std::string join(std::initializer_list<std::string_view> pieces) {
  // Sizes are summed first so that one reserve suffices: pieces of 3, 2 and 1 characters reserve
  // 6.
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  std::string out;
  out.reserve(size);
  for (const std::string_view piece : pieces) out.append(piece);
  return out;
}

void Error::combine(Error other) {
  if (!other.messages_) return;
  // With no list of its own, this error takes over the pointer of `other`; no message is moved
  // singly.
  if (!messages_) {
    *this = std::move(other);
    return;
  }
  for (auto& m : *other.messages_) messages_->push_back(std::move(m));
}

const Vec<ErrorMessage>& Error::messages() const {
  // One shared empty list, so a reference can be returned even when nothing was allocated.
  static const Vec<ErrorMessage> kNone;
  return messages_ ? *messages_ : kNone;
}

void Error::free_messages(Vec<ErrorMessage>* messages) noexcept {
  delete messages;
}

void internal_error(const char* what) {
  throw InternalError(what);
}

}  // namespace zelk
