// `--item routes::users::UserPath`: picking one item, or one module's items,
// out of a crate by its path, and the names to suggest when it is not there.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::expand_tool {

// The segments of `a::b::C`; a leading `crate::` or `::` and `r#` prefixes
// are dropped. Nothing for a malformed path (an empty segment, say).
std::optional<std::vector<std::string>> parse_item_path(std::string_view text);

std::string join_path(const std::vector<std::string>& segments);

// Whether `path` is `prefix` or lies inside it.
bool path_within(const std::vector<std::string>& path, const std::vector<std::string>& prefix);

// Up to `count` of `known` (each once), nearest to `wanted` first: by the
// edit distance of their last segments, then of the whole paths; ties keep
// the order of `known`.
std::vector<std::string> nearest_names(const std::string& wanted,
                                       const std::vector<std::string>& known,
                                       std::size_t count = 3);

}  // namespace zelk::expand_tool
