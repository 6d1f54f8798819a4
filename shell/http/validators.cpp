/*
 * Builds the two cache validators of a local file from its FileStamp and decides whether a
 * conditional request may be answered 304. etag_of and last_modified_of make the texts sent with a
 * response. not_modified rebuilds them from the file's present stamp and compares them with the
 * request's headers, so it keeps no state between requests.
 */
#include "shell/http/validators.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace tessel::http {

std::string etag_of(const FileStamp& s) {
  char buf[96];
  // Each field is written in lowercase hex, joined by dashes and quoted, so a change of size,
  // nanosecond time or inode changes the tag; the longest tag (four 16-digit fields, three dashes,
  // two quotes and the terminator) takes 70 bytes.
  std::snprintf(buf, sizeof buf, "\"%llx-%llx-%llx-%llx\"", static_cast<unsigned long long>(s.size),
                static_cast<unsigned long long>(s.mtime_sec), static_cast<unsigned long long>(s.mtime_nsec),
                static_cast<unsigned long long>(s.inode));
  return buf;
}

std::string last_modified_of(const FileStamp& s) {
  // The civil calendar of std::chrono, the same on every platform.
  using namespace std::chrono;
  const sys_seconds t{seconds{s.mtime_sec}};
  const sys_days day = floor<days>(t);
  const year_month_day date{day};
  // Seconds since midnight, never negative because floor rounds toward the past, even before 1970;
  // e.g. 30577 gives 30577/3600 = 8, 30577/60%60 = 29 and 30577%60 = 37, so 08:29:37.
  const int64_t in_day = (t - day).count();
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[40];
  // c_encoding counts Sunday as 0, matching kDays, and months run from 1, hence the minus one.
  std::snprintf(buf, sizeof buf, "%s, %02u %s %04d %02d:%02d:%02d GMT", kDays[weekday{day}.c_encoding()],
                static_cast<unsigned>(date.day()), kMonths[static_cast<unsigned>(date.month()) - 1],
                static_cast<int>(date.year()), static_cast<int>(in_day / 3600), static_cast<int>(in_day / 60 % 60),
                static_cast<int>(in_day % 60));
  return buf;
}

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Weak comparison, as If-None-Match asks: "W/" prefixes are ignored.
bool matches_tag(std::string_view list, const std::string& tag) {
  // Walks the comma-separated items; e.g. "\"other\", W/\"a-b\"" fails on the first item and
  // matches "\"a-b\"" on the second once it is trimmed and its W/ is dropped.
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view item = trim(list.substr(0, comma));
    if (item == "*") return true;
    if (item.substr(0, 2) == "W/") item.remove_prefix(2);
    if (item == tag) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

bool not_modified(const FileStamp& stamp, std::optional<std::string_view> if_none_match,
                  std::optional<std::string_view> if_modified_since) {
  if (if_none_match) return matches_tag(*if_none_match, etag_of(stamp));
  if (!if_modified_since) return false;
  // Only the exact date we sent is honoured: any other text (or another
  // date) is answered in full, which is never wrong.
  return trim(*if_modified_since) == last_modified_of(stamp);
}

}  // namespace tessel::http
