// Path texts: the last component of a path, a path joined with a name, a
// path written in its one normal form. Pure text rules of this platform's
// separator; nothing here asks the file system.
#pragma once

#include <string>
#include <string_view>

namespace tessel {

// The last component of `path` as the system's bytes; empty for a root or a
// path ending in "..". Trailing separators and "." components are skipped.
std::string last_component(std::string_view path);

// The last component of `path`, or the whole path text when it has none
// (a root, or a path ending in ".."). Trailing separators and "." components
// are not components. Invalid UTF-8 becomes U+FFFD.
std::string display_name(std::string_view path);

// `folder` joined with a child name, written into `out` (reusing its room).
void assign_path(std::string& out, std::string_view folder, std::string_view name);

// `path` joined with a child name, without doubling a trailing separator.
std::string join_path(std::string_view folder, std::string_view name);

// `path` with trailing separators and "." components dropped and each run of
// separators made one, so that "lk/", "lk/.", "lk//" and "lk/./" all name
// the link "lk" itself rather than the folder it points to. ".." stays: it
// is left to the file system, since "lk/.." is the parent of the link's
// target, not the folder holding the link. A path with nothing left is "/"
// when it was absolute, else "."; an empty path stays empty.
std::string normal_path(std::string_view path);

}  // namespace tessel
