// Places: the user's standard folders, in the order the sidebar shows them.
#pragma once

#include <string>
#include <vector>

#include "platform/user_dirs.h"

namespace tessel {

// Field order is the order of the JSON record.
struct Place {
  std::string id;
  std::string label;
  std::string path;
};

// Home, Desktop, Documents, Downloads, Pictures, Music and Videos, each left
// out when the system names no folder for it or the folder (links followed)
// is not there. Never fails.
std::vector<Place> list_places(const platform::UserDirsSource& source);

}  // namespace tessel
