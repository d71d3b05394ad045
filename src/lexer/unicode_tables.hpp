// Unicode identifier properties, from the generated tables.
#pragma once

namespace zelk {

bool is_xid_start(char32_t c);
bool is_xid_continue(char32_t c);

}  // namespace zelk
