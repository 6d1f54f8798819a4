/*
 * Registers new_item. It decodes the parent, the name and the folder flag, then creates a folder
 * or a file through the undo journal kept in the backend's state. It answers the created item's
 * reference, or fails with that step's error.
 */
#include "app/backend.h"
#include "app/commands/commands.h"
#include "app/job_worker.h"
#include "app/records.h"
#include "core/ops/new_item.h"

namespace tessel {

void register_name_commands(Backend& backend) {
  backend.add("new_item", [](const Call& call) -> CommandResult {
    auto args = call.args.decode<PathArg, std::string, bool>("parent", "name", "folder");
    if (!args) return fail(args.error());
    auto& [parent, name, folder] = *args;
    auto ref = new_item(call.backend.state().undo_journal, parent, name, folder ? ItemKind::Folder : ItemKind::File);
    if (!ref) return fail(ref.error());
    return to_json(*ref);
  });
}

}  // namespace tessel
