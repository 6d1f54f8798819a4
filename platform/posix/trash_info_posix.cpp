/*
 * Writes and reads the .trashinfo text. format_trashinfo stamps local time with
 * percent_encode_path. parse_trashinfo reads only the [Trash Info] group and turns the date back
 * into milliseconds with mktime.
 */
#include "platform/posix/trash_info_posix.h"

#include <cstdio>

#include "base/percent.h"

namespace tessel::platform {

std::string format_trashinfo(const std::string& path_field, std::time_t when) {
  struct tm local;
  localtime_r(&when, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  return "[Trash Info]\nPath=" + percent_encode_path(path_field) + "\nDeletionDate=" + date + "\n";
}

namespace {

int64_t parse_date(std::string_view v) {
  struct tm t = {};
  int y, mo, d, h, mi, s;
  std::string text(v);
  // Any field that fails to scan, or is out of range, gives 0; a seconds value of 60 is let
  // through.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6) return 0;
  if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60) return 0;
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  // tm_isdst = -1 lets mktime work out whether daylight saving time applied on that date.
  t.tm_isdst = -1;
  std::time_t secs = mktime(&t);
  if (secs < 0) return 0;
  return static_cast<int64_t>(secs) * 1000;
}

}  // namespace

std::optional<TrashInfo> parse_trashinfo(std::string_view text) {
  TrashInfo info;
  bool in_group = false, have_path = false;
  size_t pos = 0;
  // Using <= also handles a last line with no newline; pos then jumps past the end to stop the
  // loop.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == '[') {
      // A header sets whether the following keys belong to [Trash Info], so keys under other
      // groups are skipped.
      in_group = line == "[Trash Info]";
      continue;
    }
    if (!in_group) continue;
    // The first Path wins, and a later DeletionDate overrides an earlier one.
    if (line.rfind("Path=", 0) == 0 && !have_path) {
      info.path = percent_decode(line.substr(5));
      have_path = true;
    } else if (line.rfind("DeletionDate=", 0) == 0) {
      info.deleted = parse_date(line.substr(13));
    }
  }
  if (!have_path || info.path.empty()) return std::nullopt;
  return info;
}

}  // namespace tessel::platform
