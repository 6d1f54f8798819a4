/*
 * Picks and starts a text editor for one file, trying the desktop's text/plain default first, then
 * a fixed list of graphical editors, then a terminal running the user's editor or a fixed terminal
 * editor, and returns at the first start. The default comes from running xdg-mime, whose answer is
 * checked, looked up as a desktop entry file under the XDG data folders and started through gio
 * launch. Every start goes through start_program, so success means the program was spawned, not
 * that the file opened.
 */
#include "core/launch/editor.h"

#include "core/launch/launch.h"
#include "core/launch/terminal.h"

namespace tessel {

namespace {

constexpr const char* kKnownEditors[] = {"gnome-text-editor", "gedit", "kwrite", "kate",   "mousepad", "pluma",
                                         "xed",               "featherpad", "l3afpad", "leafpad", "geany"};
constexpr const char* kTerminalEditors[] = {"editor", "nano", "vi"};

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// The desktop id xdg-mime gives for text/plain, when it gives one.
std::string default_text_editor_id() {
  auto answer = platform::run_helper({"xdg-mime", {"query", "default", "text/plain"}, std::nullopt}, 5000);
  // A helper that cannot run or exits nonzero means there is no default, not an error.
  if (!answer || answer->status != 0) return {};
  std::string id = trimmed(answer->out);
  // One id, and nothing that could reach gio as an option or a path.
  if (id.empty() || id.find_first_of("/\n ") != std::string::npos || id[0] == '-') return {};
  return id;
}

}  // namespace

std::string desktop_entry_file(const std::string& desktop_id) {
  std::vector<std::string> roots;
  // The user's folder is searched first, so its desktop entry wins over the system's.
  if (auto data_home = platform::env_value("XDG_DATA_HOME")) {
    roots.push_back(*data_home);
  } else if (auto home = platform::env_value("HOME")) {
    roots.push_back(*home + "/.local/share");
  }
  // The default list is used only when XDG_DATA_DIRS is unset; empty pieces are skipped, so
  // "/a::/b" gives /a and /b.
  std::string dirs = platform::env_value("XDG_DATA_DIRS").value_or("/usr/local/share:/usr/share");
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    if (end > start) roots.push_back(dirs.substr(start, end - start));
    start = end + 1;
  }
  for (const auto& root : roots) {
    std::string file = root + "/applications/" + desktop_id;
    // Links are followed, so a linked desktop file counts, while a folder of that name does not.
    auto info = platform::node_info(file, platform::FollowLinks::Yes);
    if (info && info->type == platform::NodeType::File) return file;
  }
  return {};
}

Status<std::string> edit_external(const std::string& path) {
  // Made absolute so the started program finds the file whatever its working folder is.
  const std::string file = platform::absolute_path(path);

  std::string id = default_text_editor_id();
  if (!id.empty()) {
    std::string entry = desktop_entry_file(id);
    // Without gio, a default that was found is skipped and the known editors are tried.
    if (!entry.empty() && platform::find_program("gio")) return start_program({"gio", {"launch", entry, file}, std::nullopt});
  }

  for (const char* editor : kKnownEditors) {
    if (platform::find_program(editor)) return start_program({editor, {file}, std::nullopt});
  }

  // With no terminal no terminal editor can run, so the call fails before VISUAL or EDITOR is
  // looked at.
  auto terminals = terminal_candidates(Terminals::WithXterm);
  if (terminals.empty()) return fail(std::string("program not found"));
  if (platform::env_value("VISUAL") || platform::env_value("EDITOR")) {
    // The user's editor setting may carry its own options ("code -w"), so the
    // shell splits it, as other programs do; the file stays one argument ($1).
    return start_program({terminals.front(), {"-e", "/bin/sh", "-c", "exec ${VISUAL:-$EDITOR} \"$1\"", "sh", file},
                          std::nullopt});
  }
  for (const char* editor : kTerminalEditors) {
    if (auto found = platform::find_program(editor)) {
      // The full path found is passed, so the terminal does not search PATH again.
      return start_program({terminals.front(), {"-e", *found, file}, std::nullopt});
    }
  }
  return fail(std::string("program not found"));
}

}  // namespace tessel
