// The user's folders on Windows: the shell's known folders. The source's
// home (from USERPROFILE) stands for the profile folder only when the shell
// can't answer, as in a process without a profile loaded.

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>

#include "platform/user_dirs.h"
#include "platform/win32/wide.h"

namespace tessel::platform {

namespace {

const KNOWNFOLDERID& id_of(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::Home: return FOLDERID_Profile;
    case KnownFolder::Desktop: return FOLDERID_Desktop;
    case KnownFolder::Documents: return FOLDERID_Documents;
    case KnownFolder::Downloads: return FOLDERID_Downloads;
    case KnownFolder::Pictures: return FOLDERID_Pictures;
    case KnownFolder::Music: return FOLDERID_Music;
    case KnownFolder::Videos: return FOLDERID_Videos;
  }
  return FOLDERID_Profile;
}

}  // namespace

UserDirsSource user_dirs_from_env() {
  UserDirsSource s;
  if (const wchar_t* profile = _wgetenv(L"USERPROFILE")) s.home = win32::to_utf8(profile);
  return s;
}

std::optional<std::string> known_folder_path(KnownFolder folder, const UserDirsSource& source) {
  wchar_t* path = nullptr;
  HRESULT hr = SHGetKnownFolderPath(id_of(folder), KF_FLAG_DONT_VERIFY, nullptr, &path);
  std::optional<std::string> out;
  if (SUCCEEDED(hr) && path && *path) out = win32::to_utf8(path);
  CoTaskMemFree(path);
  if (!out && folder == KnownFolder::Home && !source.home.empty()) out = source.home;
  return out;
}

}  // namespace tessel::platform
