// Resolving paths against the file system.
#pragma once

#include <optional>
#include <string>

namespace tessel::platform {

// The absolute path with every link and "."/".." resolved; nullopt when
// the path does not exist or cannot be resolved.
std::optional<std::string> real_path(const std::string& path);

}  // namespace tessel::platform
