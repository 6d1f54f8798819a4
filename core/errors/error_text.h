// The user's text for a system error: the one place where a SysError
// becomes words.
#pragma once

#include <string>
#include <string_view>

#include "platform/fs.h"

namespace tessel {

// The system's message, then " (os error N)" when there is a code; for an
// error that has no path to name (a program that didn't start, a read that
// failed half-way).
std::string error_text(const platform::SysError& error);

// The user's message for a file-system error on `path`: "{path} isn't there
// anymore.", the platform's words for a refused access, "{path} already
// exists.", else "{path}: " and error_text(). Bytes of the path that are not
// UTF-8 show as U+FFFD.
std::string io_error_message(const platform::SysError& error, std::string_view path);

}  // namespace tessel
