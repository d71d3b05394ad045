/*
 * Splits an item path given as text into segments, joins and compares segment lists, and ranks
 * known paths by closeness to one that was asked for. The ranking works on joined text and scores
 * each candidate twice with edit_distance, on the last segments and on the whole paths. No
 * function keeps state between calls.
 */
#include "zelk-expand/item_path.hpp"

#include <algorithm>
#include <set>

namespace zelk::expand_tool {
namespace {

// Levenshtein distance in a single row: before round i, row[j] is the cost of turning the first i
// - 1 characters of a into the first j of b, and diagonal keeps the old entry to the left, which
// the round has overwritten. `User` against `Users` gives 1.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = up;
    }
  }
  return row[b.size()];
}

std::string_view last_segment(std::string_view path) {
  auto at = path.rfind("::");
  return at == std::string_view::npos ? path : path.substr(at + 2);
}

}  // namespace

std::optional<std::vector<std::string>> parse_item_path(std::string_view text) {
  // Only one prefix is dropped, so `::crate::a` keeps `crate` as its first segment.
  if (text.substr(0, 2) == "::") {
    text.remove_prefix(2);
  } else if (text.substr(0, 7) == "crate::") {
    text.remove_prefix(7);
  }
  std::vector<std::string> segments;
  for (;;) {
    auto at = text.find("::");
    std::string_view segment = text.substr(0, at);
    if (segment.substr(0, 2) == "r#") segment.remove_prefix(2);
    // Empty text, or text ending in `::`, gives an empty segment and is refused here.
    if (segment.empty() || segment.find_first_of(": \t") != std::string_view::npos) {
      return std::nullopt;
    }
    segments.emplace_back(segment);
    if (at == std::string_view::npos) return segments;
    text.remove_prefix(at + 2);
  }
}

std::string join_path(const std::vector<std::string>& segments) {
  std::string out;
  for (const std::string& s : segments) {
    if (!out.empty()) out += "::";
    out += s;
  }
  return out;
}

bool path_within(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
  // The size test comes first because std::equal reads as many elements of path as prefix has.
  // Whole segments are compared, so `routes` does not hold `routes_v2`; an empty prefix holds
  // every path.
  return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

std::vector<std::string> nearest_names(const std::string& wanted,
                                       const std::vector<std::string>& known, std::size_t count) {
  // The item's own name counts first: it is what users remember best.
  struct Scored {
    std::size_t last_distance;
    std::size_t distance;
    std::size_t index;
  };
  std::vector<Scored> scored;
  std::set<std::string_view> seen;
  const std::string_view wanted_last = last_segment(wanted);
  for (std::size_t i = 0; i < known.size(); ++i) {
    if (!seen.insert(known[i]).second) continue;  // the same path twice (items under cfgs)
    scored.push_back(
        {edit_distance(wanted_last, last_segment(known[i])), edit_distance(wanted, known[i]), i});
  }
  std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
    return a.last_distance != b.last_distance ? a.last_distance < b.last_distance
                                              : a.distance < b.distance;
  });
  std::vector<std::string> out;
  for (std::size_t i = 0; i < scored.size() && i < count; ++i)
    out.push_back(known[scored[i].index]);
  return out;
}

}  // namespace zelk::expand_tool
