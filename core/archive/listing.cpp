/*
 * Turns the tool's verbose listing into ArchiveRow values. parse_listing makes the text valid
 * UTF-8, splits it into lines, and hands each line to parse_listing_line. That function splits off
 * eight whitespace-separated fields and reads the rest as the name, undoing the tool's escapes.
 * parse_listing then adds a folder row for every parent path that no listed row names.
 */
#include "core/archive/listing.h"

#include <algorithm>
#include <unordered_set>

#include "core/text/utf8.h"

namespace tessel {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

// "+" then decimal digits, or digits alone; anything else (or an overflow) is 0.
uint64_t parse_size(std::string_view field) {
  if (!field.empty() && field[0] == '+') field.remove_prefix(1);
  if (field.empty()) return 0;
  uint64_t v = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return 0;
    uint64_t d = static_cast<uint64_t>(c - '0');
    // The test keeps v * 10 + d within UINT64_MAX. On overflow the result is 0, not a wrapped
    // value.
    if (v > (UINT64_MAX - d) / 10) return 0;
    v = v * 10 + d;
  }
  return v;
}

std::string_view cut_before(std::string_view s, std::string_view marker) {
  size_t at = s.find(marker);
  return at == std::string_view::npos ? s : s.substr(0, at);
}

// The tool prints a name's backslash as "\\", a control character as "\n",
// "\t"… and any other byte it can't print as "\" and three octal digits:
// back to the bytes the archive holds.
std::string unescape_name(std::string_view shown) {
  std::string out;
  out.reserve(shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    char c = shown[i];
    // A backslash that ends the name is kept as it is.
    if (c != '\\' || i + 1 == shown.size()) {
      out.push_back(c);
      continue;
    }
    char e = shown[i + 1];
    auto octal = [](char d) { return d >= '0' && d <= '7'; };
    if (i + 3 < shown.size() && octal(e) && octal(shown[i + 2]) && octal(shown[i + 3])) {
      // Three octal digits form one byte, for example "\101" gives 65 ('A').
      out.push_back(static_cast<char>(((e - '0') << 6) | ((shown[i + 2] - '0') << 3) | (shown[i + 3] - '0')));
      i += 3;
      continue;
    }
    // A letter escape maps to its control byte and "\\" to one backslash. Any other escaped
    // character keeps the character alone, for example "\q" gives "q".
    static constexpr std::string_view kFrom = "\\abfnrtv", kTo = "\\\a\b\f\n\r\t\v";
    size_t k = kFrom.find(e);
    out.push_back(k == std::string_view::npos ? e : kTo[k]);
    ++i;
  }
  return out;
}

}  // namespace

std::optional<ArchiveRow> parse_listing_line(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  std::string_view fields[8];
  size_t i = 0;
  for (auto& field : fields) {
    while (i < line.size() && is_space(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    if (start == i) return std::nullopt;  // fewer than eight fields
    field = line.substr(start, i - start);
  }
  while (i < line.size() && is_space(line[i])) ++i;
  // For example "soft -> dir/x" and "hard link to br[a].txt" leave the names "soft" and "hard".
  std::string_view name = cut_before(cut_before(line.substr(i), " -> "), " link to ");
  if (name.empty()) return std::nullopt;

  ArchiveRow row;
  // The trailing "/" is checked before it is stripped, so a folder is known by either its "d"
  // permission or that slash.
  row.is_dir = fields[0].substr(0, 1) == "d" || name.back() == '/';
  row.size = parse_size(fields[4]);
  // lossy_utf8 runs again here because octal escapes can rebuild bytes that are not valid UTF-8.
  row.path = lossy_utf8(unescape_name(name));
  while (!row.path.empty() && row.path.back() == '/') row.path.pop_back();
  row.modified = std::string(fields[5]) + " " + std::string(fields[6]) + " " + std::string(fields[7]);
  return row;
}

std::vector<ArchiveRow> parse_listing(std::string_view output) {
  std::string text = lossy_utf8(output);
  std::vector<ArchiveRow> rows;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (auto row = parse_listing_line(std::string_view(text).substr(start, end - start))) {
      rows.push_back(std::move(*row));
    }
    // A last line without a newline is still read, because `end` becomes the text size.
    start = end + 1;
  }

  std::vector<std::string> implied;
  for (const auto& row : rows) {
    // Absolute paths are skipped. This also means any "/" found below is at index 1 or later, so
    // row.path[k - 1] is always valid.
    if (row.path.empty() || row.path[0] == '/') continue;
    // For example "a/b/c.txt" implies "a" and "a/b".
    for (size_t k = row.path.find('/'); k != std::string::npos; k = row.path.find('/', k + 1)) {
      // "a//b" implies "a" only: a folder's path never ends in "/".
      if (row.path[k - 1] != '/') implied.push_back(row.path.substr(0, k));
    }
  }
  std::sort(implied.begin(), implied.end());
  implied.erase(std::unique(implied.begin(), implied.end()), implied.end());
  // `listed` holds views into `rows`, so it must not be used once rows.insert below may move them.
  std::unordered_set<std::string_view> listed;
  for (const auto& row : rows) listed.insert(row.path);
  std::vector<ArchiveRow> added;
  for (auto& path : implied) {
    if (listed.count(path)) continue;
    // Implied folders have size 0 and an empty modification time.
    added.push_back(ArchiveRow{std::move(path), true, 0, ""});
  }
  rows.insert(rows.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
  return rows;
}

}  // namespace tessel
