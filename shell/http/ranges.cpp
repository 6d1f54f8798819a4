#include "shell/http/ranges.h"

#include <charconv>

namespace tessel::http {

namespace {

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

RangeAnswer resolve_range(std::optional<std::string_view> header, uint64_t size) {
  if (!header) return {};
  std::string_view spec = trim(*header);
  if (spec.substr(0, 6) != "bytes=") return {};
  spec = trim(spec.substr(6));
  if (spec.find(',') != std::string_view::npos) return {};
  size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return {};
  std::string_view a = trim(spec.substr(0, dash));
  std::string_view b = trim(spec.substr(dash + 1));

  if (a.empty()) {  // the last N bytes
    auto n = number(b);
    if (!n) return {};
    if (*n == 0 || size == 0) return {RangeKind::Unsatisfiable, {}};
    uint64_t len = *n < size ? *n : size;
    return {RangeKind::Part, {size - len, len}};
  }
  auto first = number(a);
  if (!first) return {};
  uint64_t last = size == 0 ? 0 : size - 1;
  if (!b.empty()) {
    auto l = number(b);
    if (!l || *l < *first) return {};
    if (*l < last) last = *l;
  }
  if (*first >= size) return {RangeKind::Unsatisfiable, {}};
  return {RangeKind::Part, {*first, last - *first + 1}};
}

}  // namespace tessel::http
