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

namespace tessel::platform {
class DirHandle;
}  // namespace tessel::platform

namespace tessel {

struct ArchiveJobOutcome {
  // The folder or ZIP file the job created, for a create record in the undo
  // journal (its undo moves it to the Trash, or removes it when
  // empty); nullopt when nothing is to be journaled.
  std::optional<std::string> created;
  // Extracting into a folder that existed: what the job put there, in the
  // order placed (whole items: a file, or a folder that was not there
  // before), and the paths whose earlier item went to the Trash first.
  std::vector<std::string> added;
  std::vector<std::string> replaced;
  // "Cancelled" when the cancel flag stopped the tool part-way; else nullopt.
  std::optional<std::string> error;
};

// Reports the path being worked on (the archive, or the ZIP being written).
// These jobs measure nothing, so `done` stays 0.
using ArchiveProgress = std::function<void(uint64_t done, const std::string& current)>;

// Called with the path of an existing file that the new ZIP is about to
// replace, so that it can be moved to the Trash first; its failure
// message stops the job. May be empty: the file is then simply replaced.
using RetireExisting = std::function<Result<Ok>(const std::string& path)>;

// Called with an item of the target folder that an extracted item is about
// to replace: the open folder that holds it, its name there, and its path
// (for messages and the undo record). Moves it to the Trash, taking the
// folder's own child whatever its path leads to meanwhile; its failure
// message stops the job.
using RetireChild =
    std::function<Result<Ok>(const platform::DirHandle& folder, const std::string& name, const std::string& path)>;

// Brings items back from the Trash to the given former paths (the undo of
// `retire` when placing extracted items fails part-way).
using BringBack = std::function<Result<Ok>(const std::vector<std::string>& paths)>;

// Moves the extracted items of the folder `from` into the existing folder
// `into`: a folder into a folder of the same name item by item, anything
// else whole, an item already there going through `retire` first. Answers
// the failure's message; `added` and `replaced` say what was done.
std::optional<std::string> place_extracted(const std::string& from, const std::string& into, const RetireChild& retire,
                                           std::vector<std::string>& added, std::vector<std::string>& replaced);

// Extracts `members` (all when empty) of sources[0] into `dest`. The tool
// writes into a new hidden folder on the target's file system (beside a
// new target, inside an existing one), bounded by the free space; only a
// whole extraction is then put in place. A new target is that folder
// renamed, and the outcome names it as created. Into an existing folder
// each extracted item is moved into place: a folder into a folder of the
// same name item by item, anything else whole, an item already there going
// through `retire` (the Trash) first; the outcome lists what was added and
// what was replaced. Every step in the target goes relative to the open
// handle of the folder it checked, a link never followed: a folder of the
// target swapped for a link meanwhile can't send an item anywhere else.
// Hard failures: "No destination folder", "No archive",
// the folder's system error, "Extract failed: …" (a zip bomb stopped at its
// bound included), a failure of `retire`. On every failure, and on cancel
// (which kills the tool; the outcome then carries "Cancelled" and nothing
// else), the hidden folder is removed, what was placed is removed and what
// was retired is brought back: nothing of the user's is changed. The work is
// recorded (ExtractJournal) so that a killed process's is put right by the
// next one; an extraction into `dest` first puts right any such work there.
Result<ArchiveJobOutcome> extract_job(const std::vector<std::string>& sources, const std::optional<std::string>& dest,
                                      const std::vector<std::string>& members, const std::atomic<bool>& cancel,
                                      const ArchiveProgress& progress, const RetireChild& retire = {},
                                      const BringBack& bring_back = {});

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
