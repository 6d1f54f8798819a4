// Entry: one file, folder or link as the page sees it, and the rules that
// build it from a path. Entries are values; nothing is kept between calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/errors/error_text.h"  // io_error_message, used with every entry call
#include "platform/dir_handle.h"
#include "platform/fs.h"

namespace tessel {

// Field order is the order of the JSON record. `name` and `path` hold the
// system's bytes exactly, valid UTF-8 or not: the JSON writer carries bytes
// that are not UTF-8 as "\udcXX" escapes and the argument reader turns them
// back, so every file can be named again however its name was written.
struct Entry {
  std::string name;
  std::string path;
  bool is_dir = false;
  uint64_t size = 0;
  int64_t modified = 0;
  int64_t created = 0;
  bool hidden = false;
  bool system = false;
  bool readonly = false;
  bool is_link = false;
  std::string ext;
  // A link whose target cannot be reached; the rest describes the link.
  bool broken_link = false;
  // Content search results only: the first line holding the text, trimmed
  // around it. Written only when not empty.
  std::string line;
};

// The lower-case extension of a file name: the text after the last ".",
// empty when there is no dot or the dot is the first or the last character.
std::string extension_of(std::string_view name);

// Whole milliseconds since 1970 (rounded down); 0 for an unknown time or
// one before 1970.
int64_t millis_of(const platform::FileTime& t);

// Builds the Entry of `path` (which is kept exactly as given). A link is
// described by its target when the target can be reached, else by itself as
// a non-folder. Fails only when the path's own attributes cannot be read.
Result<Entry, platform::SysError> entry_for_path(const std::string& path);

// entry_for_path of `path`, which is the child `name` of the open folder
// `dir`: the attributes are read relative to the folder.
Result<Entry, platform::SysError> entry_for_child(const platform::DirHandle& dir, const std::string& name,
                                                  const std::string& path);

enum class ShowHidden { No, Yes };

// What a listing knows once the folder's names are read and before any
// entry is visited: how many entries it will visit at most, and the total
// length of their names as the system gives them (before any repair).
struct ListingSize {
  size_t entries = 0;
  size_t name_bytes = 0;
};

// Reads the folder's names, calls `start` once with their ListingSize, then
// calls `visit` with each entry in the system's order, without collecting
// them (the listing command writes each one out at once). The Entry passed
// is valid only during its visit. Fails, before any call, only when the
// folder cannot be opened.
Status<std::string> for_each_entry(const std::string& path, ShowHidden hidden,
                                   const std::function<void(const ListingSize&)>& start,
                                   const std::function<void(const Entry&)>& visit);

// The folder's entries in the system's order. Objects that vanish or cannot
// be read while listing are left out; only a folder that cannot be opened
// fails the call (with its io_error_message).
Result<std::vector<Entry>> list_dir(const std::string& path, ShowHidden hidden);

// entry_for_path with the failure worded for the user.
Result<Entry> stat_entry(const std::string& path);

}  // namespace tessel
