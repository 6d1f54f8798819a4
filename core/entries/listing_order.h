// The order the page shows a folder listing in, worked out by the backend
// when the page asks for it with the listing (list_dir_columns' "order";
// app/listing_order_arg reads it from the call).
// The page's own sort of 100,000 rows costs it more than the listing does;
// here it is a sort of byte keys on the listing's thread.
//
// The page sends its name order as a table: the key character of each
// printable ASCII character (0x20 to 0x7e), as its collator ranks them, and
// the mark written before each run of digits. A name's key is its
// characters' key characters, each run of digits written as the mark, 0x20
// plus the run's length without leading zeros (at least one digit kept),
// and those digits. Rows sort folders first; then by modified time (as a
// number), or by the extension's key, or by neither; then by the name's
// key; all of it reversed when descending but the folders-first rule; and
// equal rows keep the listing's order. That is exactly the page's own rule
// for names that have keys; a listing with a name that has none (any other
// character) gets no order, and the page sorts it itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/entries/entry.h"

namespace tessel {

struct ListingOrder {
  enum class Key { Name, Type, Modified };
  Key key = Key::Name;
  bool desc = false;
  // Key character of each printable ASCII code from 0x20.
  std::array<uint8_t, 95> weight{};
  uint8_t digit_mark = 0;
};

// Each entry's sort key, taken as the listing visits it.
class OrderKeys {
 public:
  explicit OrderKeys(const ListingOrder& order) : order_(order) {}

  void reserve(size_t entries, size_t name_bytes);
  void add(const Entry& e);

  // Indices into the entries added, in the order; nullopt when some name
  // or extension has no key.
  std::optional<std::vector<uint32_t>> sorted() const;

 private:
  bool append_text_key(std::string_view text);

  ListingOrder order_;
  bool usable_ = true;
  std::string keys_;
  std::vector<uint32_t> ends_;  // where each entry's key ends in keys_
  std::vector<uint8_t> folder_;
};

}  // namespace tessel
