/*
 * Opens the folder once and reads each named child relative to that handle, sorting it into a
 * changed entry or a removed path. When the folder can't be opened, a check by path decides
 * between reporting it gone and returning the open error.
 */
#include "core/watch/folder_changes.h"

#include "core/paths/path_text.h"

namespace tessel {

using platform::DirHandle;
using platform::ErrorKind;
using platform::FollowLinks;

Result<FolderChanges, platform::SysError> read_folder_changes(const std::string& folder,
                                                              const std::vector<std::string>& names) {
  FolderChanges out;
  auto dir = DirHandle::open(folder, FollowLinks::Yes);
  if (!dir) {
    // Gone too when something else now stands where the folder was.
    auto now = platform::node_info(folder, FollowLinks::Yes);
    // With the link followed, a link to a folder still counts as present; when the check itself
    // fails, only NotFound means gone, so other failures, such as denied access, come back as the
    // error.
    const bool missing = now ? now->type != platform::NodeType::Folder : now.error().kind == ErrorKind::NotFound;
    if (missing) {
      out.gone = true;
      return out;
    }
    return fail(std::move(dir).error());
  }
  for (const auto& name : names) {
    std::string path = join_path(folder, name);
    // Any failure to read the child, not only its absence, lists its path as removed.
    auto e = entry_for_child(**dir, name, path);
    if (e) out.changed.push_back(std::move(e).value());
    else out.removed.push_back(std::move(path));
  }
  return out;
}

}  // namespace tessel
