// The merged levels of a folder merge: a folder merged into a folder of its
// name is read and written through the open handles of both, level by level,
// so a tree of any depth merges, and a folder of the target swapped for a
// link while the merge runs can't send anything outside the target (the
// merge fails there with a message). Undo still keeps paths: each is the
// path of its level plus the name.
#pragma once

#include <optional>
#include <string>

#include "core/ops/job_progress.h"
#include "core/ops/job_spec.h"
#include "core/ops/undo_entry.h"

namespace tessel {

// Copies (with `copy`) or moves (with `move`) what the real folder `from`
// holds into the real folder `into`; a moved folder left empty is removed
// and listed in `move->emptied`. Inside, a folder meeting a folder merges
// again and anything else nobody answered for keeps both. The first failure
// stops it and is answered.
std::optional<std::string> merge_levels(const std::string& from, const std::string& into,
                                        const ConflictChoices& choices, CopyRecord* copy, MoveRecord* move,
                                        JobProgress& progress);

}  // namespace tessel
