/*
 * Registers archive_list and extract_temp on the Walk lane. Each decodes its arguments, calls the
 * archive tool and answers its result as JSON, or fails with the tool's own error. extract_temp
 * needs both the archive path and a member name, and answers the path it returns.
 */
#include "app/backend.h"
#include "app/commands/commands.h"
#include "app/records.h"
#include "core/archive/archive_tool.h"

namespace tessel {

void register_archive_commands(Backend& backend) {
  backend.add("archive_list", [](const Call& call) -> CommandResult {
    auto path = call.args.get<PathArg>("path");
    if (!path) return fail(path.error());
    auto rows = archive_list(*path);
    if (!rows) return fail(rows.error());
    return to_json(*rows);
  }, Lane::Walk);

  backend.add("extract_temp", [](const Call& call) -> CommandResult {
    auto args = call.args.decode<PathArg, std::string>("archive", "member");
    if (!args) return fail(args.error());
    auto& [archive, member] = *args;
    auto path = extract_temp(archive, member);
    if (!path) return fail(path.error());
    return to_json(*path);
  }, Lane::Walk);
}

}  // namespace tessel
