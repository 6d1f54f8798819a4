/*
 * Registers rename_many, which decodes a list of path and new-name pairs and passes them, with the
 * backend's shared undo journal, to rename_many, answering the undo reference as JSON.
 */
#include "app/backend.h"
#include "app/commands/commands.h"
#include "app/job_worker.h"
#include "app/records.h"
#include "core/ops/rename_batch.h"

namespace tessel {

void register_rename_commands(Backend& backend) {
  backend.add("rename_many", [](const Call& call) -> CommandResult {
    auto pairs = call.args.get<std::vector<std::pair<PathArg, std::string>>>("pairs");
    if (!pairs) return fail(pairs.error());
    auto ref = rename_many(call.backend.state().undo_journal, *pairs);
    if (!ref) return fail(ref.error());
    return to_json(*ref);
  });
}

}  // namespace tessel
