// The command table: each area registers its commands with the backend.
// A command whose area is not built is simply not registered, and calls to
// it get the "not handled" answer.
#pragma once

namespace tessel {

class Backend;

void register_entry_commands(Backend& backend);  // list_dir, stat
void register_search_commands(Backend& backend);  // search_start
void register_analysis_commands(Backend& backend);  // folder_size, checksums, compare_dirs

// Registers every area's commands.
void register_all_commands(Backend& backend);

}  // namespace tessel
