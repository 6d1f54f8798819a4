// The Trash as a place: trash_list answers its items, trash_restore puts
// items back, trash_delete deletes items for good and trash_empty deletes
// every item. Items are named by the ids trash_list answers.
#include "app/args.h"
#include "app/backend.h"
#include "app/commands/commands.h"
#include "app/records.h"
#include "core/ops/trash_bin.h"

namespace tessel {

namespace {

CommandResult message_or_error(Result<std::string> message) {
  if (!message) return fail(message.error());
  return to_json(*message);
}

}  // namespace

void register_trash_commands(Backend& backend) {
  backend.add("trash_list", [](const Call&) -> CommandResult {
    auto items = trash_items();
    if (!items) return fail(items.error());
    return to_json(*items);
  });
  backend.add("trash_restore", [](const Call& call) -> CommandResult {
    auto ids = call.args.get<std::vector<PathArg>>("ids");
    if (!ids) return fail(ids.error());
    return message_or_error(restore_trash_items(*ids));
  });
  backend.add("trash_delete", [](const Call& call) -> CommandResult {
    auto ids = call.args.get<std::vector<PathArg>>("ids");
    if (!ids) return fail(ids.error());
    return message_or_error(delete_trash_items(*ids));
  });
  backend.add("trash_empty", [](const Call&) -> CommandResult { return message_or_error(empty_trash()); });
}

}  // namespace tessel
