// The Trash as a place to look into: what is there, putting items back
// where they came from, and deleting items (or all of it) for good. Items
// are named by the ids list_trash gives; an id that is not an item of a
// trash is refused, so nothing outside a trash is ever deleted here.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "platform/trash.h"

namespace tessel {

// Every item of every trash, newest first.
Result<std::vector<platform::TrashItem>> trash_items();

// Puts the items back where they were deleted from: "Restored 2 items from
// the Trash". Refuses before changing anything when one is gone or its
// former place is taken.
Result<std::string> restore_trash_items(const std::vector<std::string>& ids);

// Deletes the items for good: "Deleted 2 items for good".
Result<std::string> delete_trash_items(const std::vector<std::string>& ids);

// Deletes every item of every trash for good: "Emptied the Trash (3 items)".
Result<std::string> empty_trash();

}  // namespace tessel
