#include "app/backend.h"
#include "app/commands/commands.h"
#include "app/json.h"
#include "core/entries/entry.h"

namespace tessel {

void register_entry_commands(Backend& backend) {
  backend.add("list_dir", [](const Call& call) -> CommandResult {
    auto args = call.args.decode<std::string, bool>("path", "hidden");
    if (!args) return fail(args.error());
    auto& [path, hidden] = *args;
    auto entries = list_dir(path, hidden ? ShowHidden::Yes : ShowHidden::No);
    if (!entries) return fail(entries.error());
    return to_json(*entries);
  });

  backend.add("stat", [](const Call& call) -> CommandResult {
    auto path = call.args.get<std::string>("path");
    if (!path) return fail(path.error());
    auto entry = stat_entry(*path);
    if (!entry) return fail(entry.error());
    return to_json(*entry);
  });
}

}  // namespace tessel
