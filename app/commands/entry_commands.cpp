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
    // Each entry is written as it is read: a large folder is never held twice.
    rapidjson::StringBuffer buf;
    JsonWriter w(buf);
    w.StartArray();
    auto status = for_each_entry(path, hidden ? ShowHidden::Yes : ShowHidden::No,
                                 [&w](const Entry& e) { write_json(w, e); });
    if (!status) return fail(status.error());
    w.EndArray();
    return std::string(buf.GetString(), buf.GetSize());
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
