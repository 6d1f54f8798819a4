// Reading JSON that comes from outside (a request line, a command's
// arguments): bounded before anything is built from it.
//
// The parser works without recursion and refuses nesting deeper than
// kMaxJsonDepth, so a hostile "[[[[…" is a message, not a stack overflow;
// no command takes arguments more than a few levels deep.
#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tessel {

inline constexpr size_t kMaxJsonDepth = 64;

// Parses `text` into `doc`. The error is the reason in words
// ("Invalid value.", "nested deeper than 64 levels").
Status<std::string> parse_json(std::string_view text, rapidjson::Document& doc);

// One member of a JSON object: its key, and its value exactly as written
// (a view into the text given to raw_members).
struct RawMember {
  std::string key;
  std::string_view text;
};

// The members of the object `text`, checked as parse_json checks it but
// without building a tree, so a large value costs no copy. A key given twice
// is listed twice, first one first. Fails with the reason in words, or
// "expected an object" when `text` is valid JSON of another kind.
Result<std::vector<RawMember>> raw_members(std::string_view text);

}  // namespace tessel
