// The output of last resort of the C ABI entry, for when not even an error
// message can be allocated; declared here so that tests can check it.
#pragma once

#include "lib/c_abi.h"

namespace zelk {

// `::core::compile_error! { "internal error in zelk_macros" }` at span handle
// 0, in static storage that zelk_output_free leaves alone.
void fill_fallback(zelk_output* out) noexcept;

}  // namespace zelk
