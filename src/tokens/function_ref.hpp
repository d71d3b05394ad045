// A non-owning reference to a callable, for parameters that are called
// during the call and never stored. Unlike std::function it needs no heap, no
// <functional>, and a function taking one is compiled once, not once per
// lambda type.
//
//   void each(FunctionRef<void(int)> f);
//   each([&](int i) { sum += i; });
//
// The referenced callable must outlive the reference: bind it to a lambda
// only as a call argument or after naming the lambda (`auto f = [..] {..};`).
#pragma once

#include <type_traits>

namespace zelk {

template <class Signature>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  // Any callable but a FunctionRef (that is the copy constructor). A callable
  // of the wrong shape fails in the call below; checking it here would cost a
  // trait instantiation per lambda.
  template <class F, class = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, FunctionRef>>>
  FunctionRef(F&& f) noexcept  // NOLINT(google-explicit-constructor): implicit by design
      : object_(const_cast<void*>(static_cast<const void*>(&f))),
        call_(&call<std::remove_reference_t<F>>) {}

  R operator()(Args... args) const { return call_(object_, static_cast<Args&&>(args)...); }

 private:
  // A named function rather than a lambda converted to a pointer: one
  // function compiled per callable type instead of a closure, its call
  // operator and its conversion.
  template <class F>
  static R call(void* object, Args... args) {
    return (*static_cast<F*>(object))(static_cast<Args&&>(args)...);
  }

  void* object_;
  R (*call_)(void*, Args...);
};

}  // namespace zelk
