// Undo of a batch rename: the batch rename run backwards. Batch rename is
// not built yet, so no RenameRecord is ever journaled; this answers plainly
// should one appear.
#include "core/ops/undo.h"

namespace tessel {

Result<std::string> undo_rename(const RenameRecord&) {
  return fail(std::string("Renaming back isn't available in this version of Tessel."));
}

}  // namespace tessel
