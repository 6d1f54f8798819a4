// The text of a system error as the user sees it when no path goes with it:
// the system's message, then " (os error N)" when there is a code.
#pragma once

#include <string>

#include "platform/fs.h"

namespace tessel {

inline std::string error_text(const platform::SysError& e) {
  if (e.code == 0) return e.text;
  return e.text + " (os error " + std::to_string(e.code) + ")";
}

}  // namespace tessel
