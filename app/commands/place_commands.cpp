/*
 * Registers the drives and places commands; each ignores its arguments and answers, as JSON, the
 * list built from the platform's mount sources or from the user folders named in the environment.
 */
#include "app/backend.h"
#include "app/commands/commands.h"
#include "app/records.h"
#include "core/places/drives.h"
#include "core/places/places.h"

namespace tessel {

void register_place_commands(Backend& backend) {
  backend.add("drives", [](const Call&) -> CommandResult {
    return to_json(list_drives(platform::default_mount_sources()));
  });
  backend.add("places", [](const Call&) -> CommandResult {
    return to_json(list_places(platform::user_dirs_from_env()));
  });
}

}  // namespace tessel
