// Undo of a batch rename: the same batch rename run backwards, each item
// asked to take back the name it had. Nothing new is journaled.
#include "core/ops/op_paths.h"
#include "core/ops/rename_batch.h"
#include "core/ops/undo.h"
#include "core/paths/path_text.h"

namespace tessel {

Result<std::string> undo_rename(const RenameRecord& record) {
  RenamePairs back;
  back.reserve(record.pairs.size());
  for (const auto& [from, to] : record.pairs) back.emplace_back(to, last_component(from));
  auto [done, error] = rename_batch(back, NameCheck::Restore);
  if (error) return fail(std::move(*error));
  const size_t n = record.pairs.size();
  return "Renamed " + std::to_string(n) + (n == 1 ? " item" : " items") + " back";
}

}  // namespace tessel
