// Known folders on a freedesktop system: $HOME and user-dirs.dirs, the file
// xdg-user-dirs writes (lines such as XDG_MUSIC_DIR="$HOME/Music").

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/user_dirs.h"

namespace tessel::platform {

namespace {

struct FolderNames {
  const char* key;       // the key in user-dirs.dirs
  const char* fallback;  // the folder below home when the file names none
};

FolderNames names_of(KnownFolder f) {
  switch (f) {
    case KnownFolder::Desktop: return {"XDG_DESKTOP_DIR", "Desktop"};
    case KnownFolder::Documents: return {"XDG_DOCUMENTS_DIR", "Documents"};
    case KnownFolder::Downloads: return {"XDG_DOWNLOAD_DIR", "Downloads"};
    case KnownFolder::Pictures: return {"XDG_PICTURES_DIR", "Pictures"};
    case KnownFolder::Music: return {"XDG_MUSIC_DIR", "Music"};
    case KnownFolder::Videos: return {"XDG_VIDEOS_DIR", "Videos"};
    case KnownFolder::Home: break;
  }
  return {"", ""};
}

std::string without_trailing_slashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// The value of a line's right-hand side: a double-quoted shell word in which
// a backslash takes the next character literally, or a bare word.
std::string unquote(const std::string& raw) {
  if (raw.empty() || raw[0] != '"') return raw;
  std::string out;
  for (size_t i = 1; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) {
      out.push_back(raw[++i]);
    } else if (raw[i] == '"') {
      break;
    } else {
      out.push_back(raw[i]);
    }
  }
  return out;
}

// The folder user-dirs.dirs gives for `key`, with $HOME expanded; nullopt
// when the file or the key is missing or the value is not a usable path.
std::optional<std::string> configured(const std::string& key, const UserDirsSource& source) {
  std::ifstream f(source.config_home + "/user-dirs.dirs");
  for (std::string line; std::getline(f, line);) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    size_t eq = line.find('=', start);
    if (eq == std::string::npos || line.compare(start, eq - start, key) != 0) continue;
    std::string value = unquote(line.substr(eq + 1));
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) return source.home + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

UserDirsSource user_dirs_from_env() {
  UserDirsSource s;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0) {
    s.home = home;
  } else {
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found != nullptr) s.home = found->pw_dir;
  }
  s.home = without_trailing_slashes(s.home);
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    s.config_home = config;
  } else if (!s.home.empty()) {
    s.config_home = s.home + "/.config";
  }
  return s;
}

std::optional<std::string> known_folder_path(KnownFolder folder, const UserDirsSource& source) {
  if (source.home.empty()) return std::nullopt;
  if (folder == KnownFolder::Home) return source.home;
  FolderNames names = names_of(folder);
  auto path = configured(names.key, source);
  if (!path) return source.home + "/" + names.fallback;
  // xdg-user-dirs disables a folder by pointing it at home.
  if (without_trailing_slashes(*path) == source.home) return std::nullopt;
  return path;
}

}  // namespace tessel::platform
