/*
 * Path text rules for the file operations. Paths with a drive letter or UNC prefix are compared
 * with either slash as separator and ignoring case, while POSIX paths only lose trailing
 * separators. parent_folder cuts the last component off by text. is_inside_itself tests the text
 * first and then the real paths. free_name_where searches for "stem (n).ext" names with a caller's
 * occupancy test, and free_name feeds it name_taken, so a dangling link counts as taken.
 */
#include "core/ops/op_paths.h"

#include "core/entries/entry.h"
#include "core/paths/path_text.h"
#include "core/text/utf8.h"
#include "platform/fs.h"
#include "platform/paths.h"

namespace tessel {

namespace {

// Only used for Windows-shaped paths, where both characters separate.
bool is_sep(char c) { return c == '/' || c == '\\'; }

// A drive letter or a UNC prefix. A path that starts with "/" is a POSIX
// path, whose names may hold a backslash like any other character.
bool windows_shaped(std::string_view p) {
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') return true;
  // Only an ASCII letter followed by ':' counts as a drive, e.g. "c:" but not "1:".
  return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

std::string_view trim_trailing(std::string_view p, bool windows) {
  while (p.size() > 1 && (windows ? is_sep(p.back()) : platform::is_separator(p.back()))) p.remove_suffix(1);
  return p;
}

// Example: "C:\Data\A\" and "c:/data/a" both become "c:\data\a". "/a/b/" becomes "/a/b", with its
// case kept.
std::string normalized(std::string_view p) {
  bool windows = windows_shaped(p);
  if (!windows) return std::string(trim_trailing(p, false));
  std::string s(p);
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  while (!s.empty() && s.back() == '\\') s.pop_back();
  return to_lower(s);
}

}  // namespace

// Trace for "/a/b//": end drops to 4 ("/a/b") and cut to 3. The separator before cut is dropped,
// giving "/a". For "/a" keep stays at 1, giving "/". For "/" end reaches 0, and for "a" cut
// reaches 0, so both give an empty result.
std::string parent_folder(std::string_view path) {
  size_t end = path.size();
  while (end > 0 && platform::is_separator(path[end - 1])) --end;
  size_t cut = end;
  while (cut > 0 && !platform::is_separator(path[cut - 1])) --cut;
  if (cut == 0 || end == 0) return {};
  size_t keep = cut;
  while (keep > 1 && platform::is_separator(path[keep - 1])) --keep;
  return std::string(path.substr(0, keep));
}

bool same_path(std::string_view a, std::string_view b) { return normalized(a) == normalized(b); }

bool is_inside_itself(std::string_view source, std::string_view dest) {
  // The next character after the prefix must be a separator, so "A" doesn't contain "AB". A source
  // that already ends in a separator, such as a root, contains everything under it.
  auto below = [](const std::string& s, const std::string& d, char sep) {
    return d == s || (d.size() > s.size() && d.compare(0, s.size(), s) == 0 &&
                      (d[s.size()] == sep || (!s.empty() && s.back() == sep)));
  };
  std::string s = normalized(source), d = normalized(dest);
  char sep = windows_shaped(source) ? '\\' : platform::kSeparator;
  if (below(s, d, sep)) return true;
  // The real-path test only runs when the text test fails, and it counts only if both paths
  // resolve.
  auto real_s = platform::real_path(std::string(source));
  auto real_d = platform::real_path(std::string(dest));
  return real_s && real_d && below(*real_s, *real_d, platform::kSeparator);
}

bool name_taken(const std::string& path) { return bool(platform::node_info(path, platform::FollowLinks::No)); }

bool exists_following(const std::string& path) { return bool(platform::node_info(path, platform::FollowLinks::Yes)); }

// The name is split at its last dot unless that dot is the first character. Example: "a.tar.gz"
// yields "a.tar (2).gz", and ".gitignore" yields ".gitignore (2)". Numbering starts at 2.
std::string free_name_where(const std::string& name, const std::function<bool(const std::string&)>& taken) {
  if (!taken(name)) return name;
  size_t dot = name.rfind('.');
  std::string stem = name, ext;
  if (dot != std::string::npos && dot != 0) {
    stem = name.substr(0, dot);
    ext = name.substr(dot);
  }
  for (uint64_t n = 2;; ++n) {
    std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
    if (!taken(candidate)) return candidate;
  }
}

std::string free_name(const std::string& folder, const std::string& name) {
  return join_path(folder, free_name_where(name, [&](const std::string& n) { return name_taken(join_path(folder, n)); }));
}

}  // namespace tessel
