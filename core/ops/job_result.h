// What a job's operation answers to the job worker.
#pragma once

#include <optional>
#include <string>

#include "core/ops/undo_entry.h"
#include "base/result.h"

namespace tessel {

// A job that ran: what it did (possibly nothing) and the error that stopped
// it part-way, if any ("Cancelled" included).
struct JobResult {
  std::optional<UndoRecord> record;
  std::optional<std::string> error;
};

// A hard failure is the error side: a message, nothing to undo.
using JobOutcome = Result<JobResult>;

}  // namespace tessel
