// FolderChanges: what a batch of change notifications means for one folder
// on screen. The notifications only name children; each named child is
// read once, relative to the folder's handle, when the batch goes out, so a
// file created, written and renamed within one batch is read once, in its
// final state, and a name that came and went is simply removed.
#pragma once

#include <string>
#include <vector>

#include "core/entries/entry.h"

namespace tessel {

struct FolderChanges {
  std::vector<Entry> changed;         // added or changed, in the order named
  std::vector<std::string> removed;   // paths of children no longer there
  bool gone = false;                  // the folder itself no longer exists
};

// Reads `names` (children of `folder`, the system's bytes) once each. A
// child that vanished, or whose attributes can't be read (a listing would
// leave it out too), is removed. When the folder can't be opened because it
// no longer exists, `gone` is set and nothing else; any other failure to
// open it is the error.
Result<FolderChanges, platform::SysError> read_folder_changes(const std::string& folder,
                                                              const std::vector<std::string>& names);

}  // namespace tessel
