/*
 * Runs every area's registration in turn on one backend. register_wire_commands is declared in the
 * wire listing header rather than in commands.h, which is why that header is included.
 */
#include "app/commands/commands.h"

#include "app/wire_listing.h"

namespace tessel {

void register_all_commands(Backend& backend) {
  register_entry_commands(backend);
  register_archive_commands(backend);
  register_preview_commands(backend);
  register_place_commands(backend);
  register_launch_commands(backend);
  register_ops_commands(backend);
  register_name_commands(backend);
  register_search_commands(backend);
  register_analysis_commands(backend);
  register_rename_commands(backend);
  register_trash_commands(backend);
  register_watch_commands(backend);
  register_wire_commands(backend);
}

}  // namespace tessel
