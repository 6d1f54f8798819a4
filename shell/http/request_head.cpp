/*
 * Inspects a raw request head as text. header_lines splits the lines after the request line into
 * name and value views plus byte spans, stopping at the empty line, and each check walks that
 * list, comparing names without regard to case; drop_unusable_ranges uses the spans to cut lines
 * out.
 */
#include "shell/http/request_head.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "shell/http/ranges.h"

namespace tessel::http {

namespace {

struct HeaderLine {
  size_t begin;  // of the line
  size_t end;    // after its line end
  // Views into the text passed to header_lines, valid only while that text is unchanged.
  std::string_view name;
  std::string_view value;
};

bool same_word(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The header lines after the request line, up to the empty line.
std::vector<HeaderLine> header_lines(std::string_view head) {
  std::vector<HeaderLine> out;
  // The request line is skipped; a head with no line feed has no headers.
  size_t at = head.find('\n');
  if (at == std::string_view::npos) return out;
  ++at;
  while (at < head.size()) {
    size_t nl = head.find('\n', at);
    size_t end = nl == std::string_view::npos ? head.size() : nl + 1;
    // A last line without a line feed still counts, and a trailing carriage return is dropped, so
    // CRLF and bare LF lines read the same.
    std::string_view line = head.substr(at, (nl == std::string_view::npos ? head.size() : nl) - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    size_t colon = line.find(':');
    // A line without a colon is skipped rather than ending the scan; the value keeps any spaces
    // after the colon.
    if (colon != std::string_view::npos) out.push_back({at, end, line.substr(0, colon), line.substr(colon + 1)});
    at = end;
  }
  return out;
}

}  // namespace

std::optional<size_t> head_length(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    // For 'GET / HTTP/1.1\r\n\r\n' the line feed at index 17 follows a carriage return at 16 and a
    // line feed at 15, so the length is 18.
    if ((i >= 1 && bytes[i - 1] == '\n') || (i >= 2 && bytes[i - 1] == '\r' && bytes[i - 2] == '\n')) return i + 1;
  }
  return std::nullopt;
}

std::optional<std::string> refuse_head(std::string_view head) {
  auto lines = header_lines(head);
  auto hosts = std::count_if(lines.begin(), lines.end(), [](const HeaderLine& h) { return same_word(h.name, "Host"); });
  if (hosts > 1) return std::string("400 Bad Request");
  return std::nullopt;
}

bool is_chunked(std::string_view head) {
  for (const auto& h : header_lines(head)) {
    if (!same_word(h.name, "Transfer-Encoding")) continue;
    std::string value(h.value);
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    // The value matches when it contains chunked in any case, including inside a list such as
    // 'gzip, chunked'.
    if (value.find("chunked") != std::string::npos) return true;
  }
  return false;
}

std::string drop_unusable_ranges(std::string head) {
  auto lines = header_lines(head);
  // Going from last to first, each erase shifts only text after the lines still to be checked, so
  // their offsets and views stay correct.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (same_word(it->name, "Range") && !parse_range(it->value)) head.erase(it->begin, it->end - it->begin);
  }
  return head;
}

}  // namespace tessel::http
