/*
 * Builds the sidebar's standard folders from a fixed table in display order. Each path comes from
 * the platform's known-folder lookup and is kept only if it is an existing folder, with links
 * followed.
 */
#include "core/places/places.h"

#include "core/text/utf8.h"
#include "platform/fs.h"

namespace tessel {

std::vector<Place> list_places(const platform::UserDirsSource& source) {
  using platform::KnownFolder;
  struct Row {
    const char* id;
    const char* label;
    KnownFolder folder;
  };
  static constexpr Row kRows[] = {
      {"home", "Home", KnownFolder::Home},
      {"desktop", "Desktop", KnownFolder::Desktop},
      {"documents", "Documents", KnownFolder::Documents},
      {"downloads", "Downloads", KnownFolder::Downloads},
      {"pictures", "Pictures", KnownFolder::Pictures},
      {"music", "Music", KnownFolder::Music},
      {"videos", "Videos", KnownFolder::Videos},
  };
  std::vector<Place> out;
  for (const Row& row : kRows) {
    // No path means the system names no folder for this entry, so the entry is dropped rather than
    // listed empty.
    auto path = platform::known_folder_path(row.folder, source);
    if (!path) continue;
    auto info = platform::node_info(*path, platform::FollowLinks::Yes);
    if (!info || info->type != platform::NodeType::Folder) continue;
    out.push_back({row.id, row.label, lossy_utf8(*path)});
  }
  return out;
}

}  // namespace tessel
