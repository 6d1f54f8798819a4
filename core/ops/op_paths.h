// Path rules of the file operations: names, parents, the same-path rule,
// the "inside itself" test and free_name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/paths/path_text.h"  // last_component

namespace tessel {

// The folder that holds `path` (trailing separators ignored); empty when
// the path has no parent (a root or a bare name).
std::string parent_folder(std::string_view path);

// Two paths are the same when equal after trailing separators are dropped.
// Windows-shaped paths (a drive letter or a UNC prefix) also treat "/" and
// "\" alike and ignore letter case; POSIX paths compare exactly, since "A"
// and "a" are two different folders there.
bool same_path(std::string_view a, std::string_view b);

// True when `dest` is the folder `source` or lies below it, by text and,
// where both exist, by their real paths (so a link cannot hide the loop).
bool is_inside_itself(std::string_view source, std::string_view dest);

// True when anything is at `path`, a link itself counting (a dangling link
// occupies its name just as well).
bool name_taken(const std::string& path);

// True when `path` exists, following links (a dangling link does not).
bool exists_following(const std::string& path);

// `folder`/`name` if that is free; else "stem (n).ext" for n = 2, 3, …,
// the first that is free. A name whose only dot is its first character, or
// that has none, is all stem.
std::string free_name(const std::string& folder, const std::string& name);

// The name free_name picks, with `taken` telling which names are taken
// (for a folder known by its open handle).
std::string free_name_where(const std::string& name, const std::function<bool(const std::string&)>& taken);

}  // namespace tessel
