// The backend's rule for an acceptable file or folder name (the Windows
// rule, kept on every platform so names travel everywhere), used by new
// items and batch rename.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessel {

// Nothing when `name` is acceptable, else the message for the user. The
// tests run in order and the first that fails decides.
std::optional<std::string> validate_name(std::string_view name);

// `name` without Unicode white space at either end.
std::string trim_name(std::string_view name);

}  // namespace tessel
