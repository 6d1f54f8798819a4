#include "app/backend.h"
#include "app/commands/commands.h"
#include "app/records.h"
#include "core/launch/editor.h"
#include "core/launch/launch.h"
#include "core/launch/terminal.h"

namespace tessel {

namespace {

// A launch answers null once the program has started.
CommandResult answer(const Status<std::string>& started) {
  if (!started) return fail(started.error());
  return std::string("null");
}

// Registers a command that takes one `path` and starts something with it.
template <class Start>
void add_path_command(Backend& backend, const char* name, Start start) {
  backend.add(name, [start](const Call& call) -> CommandResult {
    auto path = call.args.get<PathArg>("path");
    if (!path) return fail(path.error());
    return answer(start(*path));
  });
}

}  // namespace

void register_launch_commands(Backend& backend) {
  add_path_command(backend, "open_default", open_default);
  add_path_command(backend, "reveal", reveal);
  add_path_command(backend, "edit_external", edit_external);
  add_path_command(backend, "open_with",
                   [](const std::string& path) { return open_with(path, platform::self_executable()); });

  backend.add("terminal_here", [](const Call& call) -> CommandResult {
    auto args = call.args.decode<PathArg, std::optional<std::string>>("path", "shell");
    if (!args) return fail(args.error());
    auto& [path, shell] = *args;
    return answer(terminal_here(path, shell));
  });

  backend.add("run_command", [](const Call& call) -> CommandResult {
    auto args = call.args.decode<PathArg, std::string>("cwd", "command");
    if (!args) return fail(args.error());
    auto& [cwd, command] = *args;
    return answer(run_command(cwd, command));
  });

  backend.add("launch_args", [](const Call& call) -> CommandResult {
    // As given: a folder whose name is not UTF-8 travels in escaped form.
    return to_json(call.backend.launch_args());
  });
}

}  // namespace tessel
