#include "core/entries/listing_order.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tessel {

namespace {

constexpr unsigned kFirst = 0x20;
constexpr unsigned kLast = 0x7e;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void OrderKeys::reserve(size_t entries, size_t name_bytes) {
  keys_.reserve(keys_.size() + name_bytes + entries * 12);
  ends_.reserve(ends_.size() + entries);
  folder_.reserve(folder_.size() + entries);
}

bool OrderKeys::append_text_key(std::string_view text) {
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < kFirst || c > kLast) return false;
    if (!is_digit(text[i])) {
      keys_.push_back(static_cast<char>(order_.weight[c - kFirst]));
      continue;
    }
    size_t end = i;
    while (end < n && is_digit(text[end])) ++end;
    size_t start = i;
    while (start < end - 1 && text[start] == '0') ++start;
    // Leading zeros do not count; a longer number is the larger one. The
    // length is one character, so a run of over 223 digits has no key.
    if (kFirst + (end - start) > 0xff) return false;
    keys_.push_back(static_cast<char>(order_.digit_mark));
    keys_.push_back(static_cast<char>(kFirst + (end - start)));
    keys_.append(text.substr(start, end - start));
    i = end - 1;
  }
  keys_.push_back('\0');
  return true;
}

void OrderKeys::add(const Entry& e) {
  if (!usable_) return;
  if (order_.key == ListingOrder::Key::Modified) {
    // The time as the page's number, its bits made to compare as unsigned
    // bytes, most significant first.
    double time = static_cast<double>(e.modified) + 0.0;
    uint64_t bits = std::bit_cast<uint64_t>(time);
    bits = (bits >> 63) ? ~bits : bits ^ (uint64_t{1} << 63);
    for (int shift = 56; shift >= 0; shift -= 8) keys_.push_back(static_cast<char>((bits >> shift) & 0xff));
  } else if (order_.key == ListingOrder::Key::Type) {
    usable_ = append_text_key(e.ext);
  }
  usable_ = usable_ && append_text_key(e.name);
  ends_.push_back(static_cast<uint32_t>(keys_.size()));
  folder_.push_back(e.is_dir ? 1 : 0);
}

std::optional<std::vector<uint32_t>> OrderKeys::sorted() const {
  if (!usable_ || keys_.size() > UINT32_MAX) return std::nullopt;
  const size_t n = ends_.size();
  const bool desc = order_.desc;
  const char* keys = keys_.data();
  auto key_of = [&](uint32_t i) {
    const uint32_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(keys + begin, ends_[i] - begin);
  };
  // Most pairs differ within the first sixteen bytes of their keys, so
  // those are compared as two numbers first (bytes inverted when
  // descending); only equal ones compare whole keys.
  struct Item {
    uint64_t head[2];
    uint32_t index;
    uint32_t folder;
  };
  std::vector<Item> items(n);
  for (uint32_t i = 0; i < n; ++i) {
    const std::string_view k = key_of(i);
    Item& item = items[i];
    item.index = i;
    item.folder = folder_[i];
    for (size_t h = 0; h < 2; ++h) {
      uint64_t head = 0;
      for (size_t b = h * 8; b < h * 8 + 8; ++b) {
        const uint8_t c = b < k.size() ? static_cast<uint8_t>(k[b]) : 0;
        head = (head << 8) | (desc ? 0xff - c : c);
      }
      item.head[h] = head;
    }
  }
  // Keys end in a 0 found nowhere else in them (or, by time, start with
  // eight bytes of it), so none is the start of another and reversing the
  // comparison reverses the order exactly.
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    if (a.folder != b.folder) return a.folder > b.folder;
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    const std::string_view ka = key_of(a.index);
    const std::string_view kb = key_of(b.index);
    const size_t common = std::min(ka.size(), kb.size());
    int c = std::memcmp(ka.data(), kb.data(), common);
    if (c == 0) c = ka.size() < kb.size() ? -1 : ka.size() > kb.size() ? 1 : 0;
    if (c != 0) return desc ? c > 0 : c < 0;
    return a.index < b.index;
  });
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = items[i].index;
  return order;
}

}  // namespace tessel
