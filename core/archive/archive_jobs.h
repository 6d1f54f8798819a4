// The "extract" and "compress" jobs: the work the job worker runs for those
// two kinds, given the JobSpec fields they read. Each answers a hard failure
// (a message; nothing to undo) or an outcome naming what it created, from
// which the worker makes the undo entry.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace tessel {

struct ArchiveJobOutcome {
  // The folder or ZIP file the job created, for a create record in the undo
  // journal (its undo moves it to the Recycle Bin, or removes it when
  // empty); nullopt when nothing is to be journaled.
  std::optional<std::string> created;
  // "Cancelled" when the cancel flag stopped the tool part-way; else nullopt.
  std::optional<std::string> error;
};

// Reports the path being worked on (the archive, or the ZIP being written).
// These jobs measure nothing, so `done` stays 0.
using ArchiveProgress = std::function<void(uint64_t done, const std::string& current)>;

// Called with the path of an existing file that the new ZIP is about to
// replace, so that it can be moved to the Recycle Bin first; its failure
// message stops the job. May be empty: the file is then simply replaced.
using RetireExisting = std::function<Result<Ok>(const std::string& path)>;

// Extracts `members` (all when empty) of sources[0] into `dest`. Hard
// failures: "No destination folder", "No archive", the folder's system
// error, "Extract failed: …". When `dest` did not exist before, the outcome
// names it as created. Cancel kills the tool: what was extracted stays, and
// the outcome carries "Cancelled" (and the created folder, if any).
Result<ArchiveJobOutcome> extract_job(const std::vector<std::string>& sources, const std::optional<std::string>& dest,
                                      const std::vector<std::string>& members, const std::atomic<bool>& cancel,
                                      const ArchiveProgress& progress);

// Writes the ZIP (or another format chosen by the extension of `dest`) of
// `sources`, each stored under its last path component relative to the
// first source's folder. The archive is written beside `dest` under a
// temporary name and renamed over it only when complete, so a failure never
// damages an existing file. Hard failures: "No destination folder",
// "Nothing to compress", "Bad name", "Compress failed: …", the rename's
// message. Cancel kills the tool and removes the partial archive: the
// outcome then names nothing and carries "Cancelled".
Result<ArchiveJobOutcome> compress_job(const std::vector<std::string>& sources, const std::optional<std::string>& dest,
                                       const std::atomic<bool>& cancel, const ArchiveProgress& progress,
                                       const RetireExisting& retire_existing = {});

}  // namespace tessel
