// Where the Trash lives: the home trash, the trash folders of a mounted
// volume, and the small path helpers the Trash client shares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tessel::platform {

inline constexpr std::string_view kInfoSuffix = ".trashinfo";

std::string sys_text(int code);
std::string parent_of(const std::string& path);
std::string join(const std::string& folder, const std::string& name);
std::string last_name(const std::string& path);

// $XDG_DATA_HOME/Trash, else $HOME/.local/share/Trash.
std::string home_trash();
// The mount `path` lives on (following links).
std::optional<uint64_t> mount_of(const std::string& path);
// The top folder of the mount that holds the real folder `dir`.
std::string top_of(const std::string& dir);
bool is_sticky_folder(const std::string& path);
// A folder of ours: made with mode 0700 when missing; never a link.
Status<std::string> ensure_private_folder(const std::string& path);

struct TrashDir {
  std::string path;
  std::string top;  // what relative Path values are relative to
  bool relative = false;
};

// The trash for an item whose real parent folder is `parent`: the home trash
// when it is on the same mount, else the volume's own.
Result<TrashDir, std::string> trash_for(const std::string& parent);

}  // namespace tessel::platform
