// The command table: each area registers its commands with the backend.
// A command whose area is not built is simply not registered, and calls to
// it get the "not handled" answer.
#pragma once

namespace tessel {

class Backend;

void register_entry_commands(Backend& backend);  // list_dir, stat
void register_archive_commands(Backend& backend);  // archive_list, extract_temp
void register_preview_commands(Backend& backend);  // read_text, write_text, read_hex, sniff, office_text
void register_place_commands(Backend& backend);  // drives, places
void register_launch_commands(Backend& backend);  // open_default, reveal, open_with, edit_external, terminal_here, run_command, launch_args
void register_ops_commands(Backend& backend);    // queue_job, cancel_job, conflicts, undo, undo_list, undo_history, undo_entry
void register_name_commands(Backend& backend);   // new_item
void register_search_commands(Backend& backend);  // search_start
void register_analysis_commands(Backend& backend);  // folder_size, checksums, compare_dirs
void register_rename_commands(Backend& backend);  // rename_many
void register_trash_commands(Backend& backend);   // trash_list, trash_restore, trash_delete, trash_empty
void register_watch_commands(Backend& backend);   // watch

// Registers every area's commands.
void register_all_commands(Backend& backend);

}  // namespace tessel
