#include "core/ops/new_item.h"

#include "core/entries/entry.h"
#include "core/names/validate_name.h"
#include "core/paths/path_text.h"
#include "platform/file_ops.h"

namespace tessel {

Result<std::optional<UndoRef>> new_item(UndoJournal& journal, const std::string& parent, const std::string& name,
                                        ItemKind kind) {
  if (auto refused = validate_name(name)) return fail(std::move(*refused));
  const std::string t = trim_name(name);
  const std::string path = join_path(parent, t);
  if (platform::node_info(path, platform::FollowLinks::Yes)) return fail(t + " already exists.");
  auto made = kind == ItemKind::Folder ? platform::make_folder(path) : platform::create_new_file(path);
  if (!made) {
    // Exclusive creation lost a race with another program: the same words
    // as the check above, and the other item stays as it is.
    if (made.error().kind == platform::ErrorKind::AlreadyExists &&
        platform::node_info(path, platform::FollowLinks::Yes)) {
      return fail(t + " already exists.");
    }
    return fail(io_error_message(made.error(), path));
  }
  const std::string label = std::string("New ") + (kind == ItemKind::Folder ? "folder " : "file ") + t;
  return journal.push(label, CreateRecord{path});
}

}  // namespace tessel
