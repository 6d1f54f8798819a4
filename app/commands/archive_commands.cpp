#include "app/backend.h"
#include "app/commands/commands.h"
#include "app/json.h"
#include "core/archive/archive_tool.h"

namespace tessel {

void write_json(JsonWriter& w, const ArchiveRow& r) {
  w.StartObject();
  write_field(w, "path", r.path);
  write_field(w, "is_dir", r.is_dir);
  write_field(w, "size", r.size);
  write_field(w, "modified", r.modified);
  w.EndObject();
}

void register_archive_commands(Backend& backend) {
  backend.add("archive_list", [](const Call& call) -> CommandResult {
    auto path = call.args.get<PathArg>("path");
    if (!path) return fail(path.error());
    auto rows = archive_list(*path);
    if (!rows) return fail(rows.error());
    return to_json(*rows);
  });

  backend.add("extract_temp", [](const Call& call) -> CommandResult {
    auto args = call.args.decode<PathArg, std::string>("archive", "member");
    if (!args) return fail(args.error());
    auto& [archive, member] = *args;
    auto path = extract_temp(archive, member);
    if (!path) return fail(path.error());
    return to_json(*path);
  });
}

}  // namespace tessel
