#include "shell/http/ranges.h"

#include <charconv>

namespace tessel::http {

namespace {

// Only the spaces around a header's value are not part of it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<uint64_t> number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<RangeSpec> parse_range(std::string_view header) {
  std::string_view spec = trim(header);
  if (spec.substr(0, 6) != "bytes=") return std::nullopt;
  spec.remove_prefix(6);
  size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::string_view a = spec.substr(0, dash);
  std::string_view b = spec.substr(dash + 1);
  // from_chars takes no sign and no space, so "A-B,C-D", "A- B" and
  // "-A-B" are each refused by one of these.
  if (a.empty()) {
    auto n = number(b);
    if (!n) return std::nullopt;
    return RangeSpec{std::nullopt, n};
  }
  auto first = number(a);
  if (!first) return std::nullopt;
  if (b.empty()) return RangeSpec{first, std::nullopt};
  auto last = number(b);
  if (!last || *last < *first) return std::nullopt;
  return RangeSpec{first, last};
}

RangeAnswer resolve_range(std::optional<std::string_view> header, uint64_t size) {
  if (!header) return {};
  auto spec = parse_range(*header);
  if (!spec) return {};
  if (!spec->first) {  // the last N bytes
    uint64_t n = *spec->last;
    if (n == 0 || size == 0) return {RangeKind::Unsatisfiable, {}};
    uint64_t len = n < size ? n : size;
    return {RangeKind::Part, {size - len, len}};
  }
  uint64_t first = *spec->first;
  uint64_t last = size == 0 ? 0 : size - 1;
  if (spec->last && *spec->last < last) last = *spec->last;
  if (first >= size) return {RangeKind::Unsatisfiable, {}};
  return {RangeKind::Part, {first, last - first + 1}};
}

}  // namespace tessel::http
