// Starting other programs on Windows: CreateProcessW with a command line
// quoted by the C runtime's rules (command_line.h), never through cmd.exe.

#include <windows.h>

#include <cstdlib>

#include "platform/spawn.h"
#include "platform/win32/command_line.h"
#include "platform/win32/fs_win32.h"
#include "platform/win32/process_win32.h"
#include "platform/win32/wide.h"

namespace tessel::platform {

namespace {

bool is_program_file(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool has_extension(const std::wstring& name) {
  size_t dot = name.find_last_of(L'.');
  size_t sep = name.find_last_of(L"\\/");
  return dot != std::wstring::npos && (sep == std::wstring::npos || dot > sep);
}

// `base` as it is when it names a file with an extension, else with each
// extension of PATHEXT in turn.
std::optional<std::wstring> with_extensions(const std::wstring& base) {
  if (has_extension(base) && is_program_file(base)) return base;
  std::wstring exts = L".COM;.EXE;.BAT;.CMD";
  if (const wchar_t* pathext = _wgetenv(L"PATHEXT"); pathext && *pathext) exts = pathext;
  for (size_t start = 0; start <= exts.size();) {
    size_t end = exts.find(L';', start);
    if (end == std::wstring::npos) end = exts.size();
    std::wstring candidate = base + exts.substr(start, end - start);
    if (end > start && is_program_file(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

SysResult<std::string> find_program(const std::string& name) {
  const std::wstring wide = win32::to_wide(name);
  if (wide.find_first_of(L"\\/") != std::wstring::npos) {
    if (auto found = with_extensions(wide)) return win32::to_utf8(*found);
    return fail(error_from_code(ERROR_FILE_NOT_FOUND));
  }
  // Only the absolute folders of PATH, in order: never the current folder,
  // where a downloaded file could stand in for a system program.
  std::wstring path;
  if (const wchar_t* p = _wgetenv(L"PATH")) path = p;
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring folder = path.substr(start, end - start);
    start = end + 1;
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') folder = folder.substr(1, folder.size() - 2);
    if (!is_absolute_path(win32::to_utf8(folder))) continue;
    if (folder.back() != L'\\') folder.push_back(L'\\');
    if (auto found = with_extensions(folder + wide)) return win32::to_utf8(*found);
  }
  return fail(error_from_code(ERROR_FILE_NOT_FOUND));
}

Status<SysError> spawn_detached(const SpawnRequest& request) {
  auto program = find_program(request.program);
  if (!program) return fail(std::move(program).error());
  const std::wstring path = win32::to_wide(*program);
  std::wstring line = win32::command_line(path, request.args);
  const std::wstring folder = request.cwd ? win32::to_wide(*request.cwd) : std::wstring();
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION pi{};
  // A console program (a terminal, a command line) gets a console of its
  // own; a windowed program ignores the flag. Nothing of ours is inherited.
  if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_CONSOLE | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr,
                      request.cwd ? folder.c_str() : nullptr, &start, &pi)) {
    return fail(win32::last_error());
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return Ok{};
}

SysResult<HelperResult> run_helper(const SpawnRequest& request, int timeout_ms) {
  auto program = find_program(request.program);
  if (!program) return fail(std::move(program).error());
  auto run = win32::run_child(win32::to_wide(*program), request.args, request.cwd, nullptr, timeout_ms, {});
  if (!run) return fail(std::move(run).error());
  return HelperResult{run->status, std::move(run->out)};
}

std::string self_executable() {
  std::wstring path(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(n);
  return win32::to_utf8(path);
}

std::string absolute_path(const std::string& path) {
  if (is_absolute_path(path)) return path;
  const std::wstring wide = win32::to_wide(path);
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring out(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, out.data(), nullptr);
  out.resize(n);
  return win32::to_utf8(out);
}

std::string user_shell() {
  if (auto comspec = env_value("ComSpec")) return *comspec;
  wchar_t system[MAX_PATH];
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  return win32::to_utf8(std::wstring(system, n)) + "\\cmd.exe";
}

std::optional<std::string> env_value(const char* name) {
  // Read as UTF-16: the ANSI environment would lose what its code page can't hold.
  const wchar_t* value = _wgetenv(win32::to_wide(name).c_str());
  if (!value || !*value) return std::nullopt;
  return win32::to_utf8(value);
}

}  // namespace tessel::platform
