// The external text editor: what stands in for Notepad.
#pragma once

#include <string>

#include "base/result.h"

namespace tessel {

// Opens `path` in a text editor, the first of:
//   1. the desktop's default application for text/plain (xdg-mime), started
//      through its desktop entry with `gio launch`;
//   2. a known graphical editor found on PATH;
//   3. a terminal running $VISUAL or $EDITOR (else editor, nano or vi).
// "program not found" when none of these is there.
Status<std::string> edit_external(const std::string& path);

// The desktop entry file of a desktop id ("vim.desktop"), searched in the
// applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS; empty when none.
std::string desktop_entry_file(const std::string& desktop_id);

}  // namespace tessel
