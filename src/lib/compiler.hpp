// What the core needs of the compiler beyond standard C++20: the check that
// it is a C++20 compiler at all, and the few extensions it uses, each with a
// spelling per compiler family and a portable fallback.
#pragma once

#include <cstdint>

// The language level: MSVC reports it in _MSVC_LANG (its __cplusplus stays
// 199711L unless /Zc:__cplusplus is given).
#if defined(_MSVC_LANG) && _MSVC_LANG > __cplusplus
#define ZELK_CPLUSPLUS _MSVC_LANG
#else
#define ZELK_CPLUSPLUS __cplusplus
#endif

#if ZELK_CPLUSPLUS < 202002L || (defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 11) || \
    (defined(__clang__) && !defined(__apple_build_version__) && __clang_major__ < 14) ||       \
    (defined(_MSC_VER) && !defined(__clang__) && _MSC_VER < 1929)
#error \
    "zelk_macros needs a C++20 compiler: g++ 11+, clang 14+, MSVC 19.29+ (Visual Studio 2019 16.11+)"
#endif

// A function kept out of line, so that a rarely taken path does not grow its
// callers (and, for recursive parsers, their stack frames).
#if defined(__GNUC__) || defined(__clang__)
#define ZELK_NOINLINE __attribute__((noinline))
#elif defined(_MSC_VER)
#define ZELK_NOINLINE __declspec(noinline)
#else
#define ZELK_NOINLINE
#endif

// A small function inlined even where the optimiser would not.
#if defined(__GNUC__) || defined(__clang__)
#define ZELK_ALWAYS_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define ZELK_ALWAYS_INLINE __forceinline
#else
#define ZELK_ALWAYS_INLINE inline
#endif

// A function evaluated while compiling: a compiler that does not announce
// consteval gets constexpr, which takes the same calls.
#if defined(__cpp_consteval)
#define ZELK_CONSTEVAL consteval
#else
#define ZELK_CONSTEVAL constexpr
#endif

#if !defined(__GNUC__) && !defined(__clang__) && defined(_MSC_VER)
#include <intrin.h>
#endif

namespace zelk {

// The current stack position, for the depth guards (stacks grow downwards on
// every platform the crate builds for). The address of a local is the
// fallback: it may sit anywhere in the frame, which the guards' margin
// allows for.
ZELK_ALWAYS_INLINE std::uintptr_t stack_position() {
#if defined(__GNUC__) || defined(__clang__)
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
#elif defined(_MSC_VER)
  return reinterpret_cast<std::uintptr_t>(_AddressOfReturnAddress());
#else
  volatile char here = 0;
  return reinterpret_cast<std::uintptr_t>(&here);
#endif
}

}  // namespace zelk
