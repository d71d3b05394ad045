// Runs a test body on a thread with a large stack. The parser's depth limit
// is sized for optimised frames; sanitizer and debug builds make each frame
// several times larger, so tests that go to the limit run here to test the
// limit rather than the test thread's stack.
#pragma once

#include <pthread.h>

#include <cstddef>

namespace zelk::testing {

// How deep the acceptance tests nest: as deep as rustc compiles (2,048
// levels) in optimised builds. Unoptimised and sanitizer frames are about
// thirteen times larger, and the parser's stack bound stops them a few
// hundred levels in; they test a depth that fits.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELK_TEST_LARGE_FRAMES 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
#define ZELK_TEST_LARGE_FRAMES 1
#endif
#ifdef ZELK_TEST_LARGE_FRAMES
inline constexpr int kAcceptedDepth = 256;
#else
inline constexpr int kAcceptedDepth = 2048;
#endif

template <class F>
void run_with_large_stack(F&& body, std::size_t bytes = std::size_t{1} << 30) {
  struct Call {
    static void* run(void* f) {
      (*static_cast<F*>(f))();
      return nullptr;
    }
  };
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  if (pthread_create(&thread, &attr, &Call::run, &body) == 0) {
    pthread_join(thread, nullptr);
  } else {
    body();
  }
  pthread_attr_destroy(&attr);
}

}  // namespace zelk::testing
