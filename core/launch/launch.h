// Handing files and folders to other programs. Each call only starts a
// program and answers whether the start worked; nobody waits for the program.
// Every path and name reaches the started program as one whole argument.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "platform/spawn.h"

namespace tessel {

// Starts a program detached; the failure worded for the user: "program not
// found", or the system's message with " (os error N)".
Status<std::string> start_program(const platform::SpawnRequest& request);

// Opens `path` with its default program (xdg-open). The path must exist
// (links followed); otherwise the system's error text.
Status<std::string> open_default(const std::string& path);

// Shows the folder that holds `path` with the item selected: the file
// manager's ShowItems call on the session bus, else the folder opened with
// xdg-open. The item itself must exist.
Status<std::string> reveal(const std::string& path);

// Starts the "Open with" chooser, `chooser` being the tessel executable:
// `tessel open-with PATH`.
Status<std::string> open_with(const std::string& path, const std::string& chooser);

// A file: URI for an absolute path, every byte outside the unreserved set
// and "/" percent-encoded.
std::string file_uri(const std::string& absolute);

}  // namespace tessel
