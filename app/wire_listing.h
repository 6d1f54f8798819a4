// The page's compact form of a folder listing. A list_dir answer of 100,000
// entries is 23 MB of JSON objects that repeat the folder in every path and
// every key in every record; the page's two transports (the window's bridge
// and `tessel serve`) may ask for this form instead and expand it back into
// the same Entry records. Other clients never see it: `tessel call`,
// `tessel rpc` and a plain serve call get list_dir's JSON unchanged.
//
// The form, one JSON object of columns (entry i is index i of each array):
//   "dir"      the text every path starts with (the folder and a separator)
//   "names"    each entry's name
//   "paths"    [[i, path], ...] for the entries whose path is not dir + name
//   "exts"     the distinct extensions; "ext" each entry's index into them
//   "flags"    is_dir 1, hidden 2, system 4, readonly 8, is_link 16,
//              broken_link 32
//   "size"     the sizes
//   "modified", "created"   the times; when "deltas" is true, each modified
//              time less the one before (the first less 0) and each
//              created time less its own modified time
//   "order"    only when the call asked for an order ("order", see
//              core/entries/listing_order.h) and every name has a key: the indices of
//              the whole listing's entries in that order; in parts, only
//              the last part (the answer) has it
// Strings are written as list_dir writes them (stray bytes as "\udcXX"), so
// the expanded record is exactly list_dir's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/entries/entry.h"

namespace tessel {

class Backend;

// The compact command that stands for `command` when the page asks for the
// compact form; `command` itself when it has none.
std::string_view wire_command(std::string_view command);

// The compact form of `entries` (in their order) as JSON text.
std::string wire_listing(const std::vector<Entry>& entries);

// The entries in each part of a compact listing, for a front door that
// takes answers in parts (Backend::invoke with a PartSink): each part is a
// whole compact listing of its entries, so the page can expand one while
// the next is read.
inline constexpr size_t kListingPart = 16384;

// Registers the compact commands (list_dir_columns).
void register_wire_commands(Backend& backend);

}  // namespace tessel
