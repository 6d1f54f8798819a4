// The Trash client: moves items to the user's trash, lists what is there and
// puts items back. It follows the freedesktop.org Trash layout, so
// other programs that follow it see and restore what Tessel trashed, and the
// other way round:
//   - the home trash ($XDG_DATA_HOME/Trash) for items on its file system;
//   - on any other file system, $top/.Trash/$uid when $top/.Trash is a
//     sticky folder and not a link, else $top/.Trash-$uid;
//   - info/NAME.trashinfo is created first (exclusively), then the item is
//     renamed to files/NAME; Path is URL-escaped, absolute in the home trash
//     and relative to $top in a volume trash; DeletionDate is local time.
// An item is only ever renamed into a trash on its own file system; when
// that cannot be done the call fails with a message and the item stays
// where it is. Only delete_from_trash deletes for good, and only items
// that are in a trash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace tessel::platform {

class DirHandle;

struct TrashItem {
  std::string id;       // the item's .trashinfo file; what restore_from_trash takes
  std::string name;     // the item's former name
  std::string folder;   // the folder it came from
  int64_t deleted = 0;  // deletion time, milliseconds since 1970 (whole seconds)
  bool is_dir = false;  // the trashed item is a folder (a link is not)
};

// Moves `path` (a link is moved as itself) to the trash of its file system.
// Errors are texts for the user, shown after the caller's own prefix.
Status<std::string> move_to_trash(const std::string& path);
// The same for the child `name` of the open folder `folder`: whatever the
// path that named the folder leads to meanwhile, the item taken is that
// folder's child (a link itself, never followed).
Status<std::string> move_to_trash(const DirHandle& folder, const std::string& name);

// Every item of the home trash and of the trashes of the mounted file
// systems. Within one trash, items are listed in the order they were
// trashed, so among items trashed in the same second the later is listed later.
Result<std::vector<TrashItem>, std::string> list_trash();

// Puts the given items back in one call. Refuses before changing anything
// when a former place is taken or two items share one; missing parent
// folders are made again.
Status<std::string> restore_from_trash(const std::vector<TrashItem>& items);

// Deletes the given items of the trash for good: each trashed file or
// folder (links as themselves, never what they point to), then its
// .trashinfo. Stops at the first item that can't be deleted; the items
// before it are gone. Callers pass items listed by list_trash().
Status<std::string> delete_from_trash(const std::vector<TrashItem>& items);

}  // namespace tessel::platform
