/*
 * Text-only path helpers built on the platform's separator test: taking the last component,
 * joining a folder with a name, and normalizing separators and "." components. display_name builds
 * on last_component, and join_path sizes a string and lets assign_path fill it.
 */
#include "core/paths/path_text.h"

#include "core/text/utf8.h"
#include "platform/fs.h"

namespace tessel {

std::string last_component(std::string_view path) {
  // Walk back over trailing separators and "." components to the last real
  // component, the way a path library reports a file name.
  size_t end = path.size();
  for (;;) {
    while (end > 0 && platform::is_separator(path[end - 1])) --end;
    size_t start = end;
    while (start > 0 && !platform::is_separator(path[start - 1])) --start;
    std::string_view comp = path.substr(start, end - start);
    // Example: "/home/ann/." first yields "."; end moves to its start, the separator is skipped,
    // and the next pass yields "ann". A lone "." with nothing before it falls to the next check
    // instead.
    if (comp == "." && start > 0) {
      end = start;
      continue;
    }
    // A root leaves comp empty, which also returns empty.
    if (comp == "." || comp == "..") return {};
    return std::string(comp);
  }
}

std::string display_name(std::string_view path) {
  std::string comp = last_component(path);
  // Falls back to the whole path when there is no component, so "/" displays as "/".
  return lossy_utf8(comp.empty() ? path : std::string_view(comp));
}

void assign_path(std::string& out, std::string_view folder, std::string_view name) {
  out.assign(folder);
  // "/" joined with "b" gives "/b", not "//b".
  if (out.empty() || !platform::is_separator(out.back())) out.push_back(platform::kSeparator);
  out.append(name);
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + name.size() + 1);
  assign_path(out, folder, name);
  return out;
}

std::string normal_path(std::string_view path) {
  if (path.empty()) return {};
  const bool absolute = platform::is_separator(path.front());
  std::string out;
  out.reserve(path.size());
  if (absolute) out.push_back(platform::kSeparator);
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && platform::is_separator(path[i])) ++i;
    size_t end = i;
    while (end < path.size() && !platform::is_separator(path[end])) ++end;
    std::string_view comp = path.substr(i, end - i);
    i = end;
    // Empty components come from runs of separators; skipping them and "." turns "/a//./b" into
    // "/a/b".
    if (comp.empty() || comp == ".") continue;
    if (!out.empty() && !platform::is_separator(out.back())) out.push_back(platform::kSeparator);
    out.append(comp);
  }
  if (out.empty()) out = ".";
  return out;
}

}  // namespace tessel
