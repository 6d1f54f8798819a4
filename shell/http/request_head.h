// What the gate settles about a request head before the HTTP library reads
// it: the checks the library does not make, and the headers it would answer
// wrongly. `head` is the raw text up to and including the empty line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessel::http {

// The length of the head at the start of `bytes` (through its empty line);
// nothing while it is incomplete.
std::optional<size_t> head_length(std::string_view bytes);

// The refusal a head gets before any route sees it ("400 Bad Request" for
// two Host headers: a proxy and the server could each take a different
// one), or nothing.
std::optional<std::string> refuse_head(std::string_view head);

// True when the body is sent in chunks (Transfer-Encoding names chunked).
bool is_chunked(std::string_view head);

// The head with every Range header the file route would ignore taken out:
// the library answers 416 to a Range it cannot parse, where HTTP says to
// ignore it and send the whole file.
std::string drop_unusable_ranges(std::string head);

}  // namespace tessel::http
