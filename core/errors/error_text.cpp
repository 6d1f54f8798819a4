/*
 * Turns a SysError into user text: io_error_message shows the path with bad bytes as U+FFFD and
 * chooses a sentence by error kind, and every other kind falls back to error_text.
 */
#include "core/errors/error_text.h"

#include "base/words.h"
#include "core/text/utf8.h"

namespace tessel {

std::string error_text(const platform::SysError& error) {
  // A code of 0 marks an error made from text alone, so no "(os error 0)" is added.
  if (error.code == 0) return error.text;
  return error.text + " (os error " + std::to_string(error.code) + ")";
}

std::string io_error_message(const platform::SysError& error, std::string_view path) {
  std::string shown = lossy_utf8(path);
  switch (error.kind) {
    case platform::ErrorKind::NotFound:
      return shown + " isn't there anymore.";
    case platform::ErrorKind::PermissionDenied:
      return fill(words().access_denied, "path", shown);
    case platform::ErrorKind::AlreadyExists:
      return shown + " already exists.";
    case platform::ErrorKind::Other:
      break;
  }
  return shown + ": " + error_text(error);
}

}  // namespace tessel
