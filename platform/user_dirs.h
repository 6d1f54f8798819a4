// The user's standard folders: home and the XDG user directories.
#pragma once

#include <optional>
#include <string>

namespace tessel::platform {

enum class KnownFolder { Home, Desktop, Documents, Downloads, Pictures, Music, Videos };

// Where the user's folders are looked up: the home folder ($HOME, else the
// password database) and the configuration folder ($XDG_CONFIG_HOME, else
// ~/.config) that holds user-dirs.dirs.
struct UserDirsSource {
  std::string home;
  std::string config_home;
};

UserDirsSource user_dirs_from_env();

// The path of a known folder: home itself, or the folder user-dirs.dirs
// names ("$HOME/…" or an absolute path), else the usual one below home
// (~/Desktop, ~/Documents, …). nullopt when there is no home folder, or when
// user-dirs.dirs disables the folder by pointing it at home itself.
// Whether the folder exists is not checked.
std::optional<std::string> known_folder_path(KnownFolder folder, const UserDirsSource& source);

}  // namespace tessel::platform
