// The record of a batch rename in flight. Before its first rename a batch
// writes its plan (every item's old, temporary and new path) to a small
// file under the user's state folder, notes when the first pass is done,
// and removes the file when it ends. A batch whose process was killed
// part-way is put right by the next process: at its start, or at the next
// rename in one of the batch's folders. A batch killed in its first pass is
// rolled back (every item under a temporary name gets its old name again);
// one killed in its second pass is finished (every such item gets its new
// name), since by then every old name may be another item's new one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ops/state_records.h"

namespace tessel {

struct RenameStep {
  std::string from;
  std::string temp;
  std::string to;
};

class RenameJournal {
 public:
  // Writes the plan to disk. When the state folder cannot be written the
  // batch runs without a record (as it would have without this journal).
  explicit RenameJournal(const std::vector<RenameStep>& steps);
  ~RenameJournal();  // the batch has ended: the record goes
  RenameJournal(const RenameJournal&) = delete;
  RenameJournal& operator=(const RenameJournal&) = delete;

  // The first pass is done: from here an interrupted batch is finished.
  void first_pass_done();

 private:
  OwnRecord record_;
};

// Finishes or rolls back every recorded batch whose process is gone; with
// `folders`, only the batches that rename something in one of them.
void recover_renames(const std::vector<std::string>& folders = {});

// The start of the temporary names a batch of process `pid` gives its items.
std::string temp_prefix(uint64_t pid);

// Gives an item under its temporary name its old name again; should that
// name be taken meanwhile, the first free "name (n)" beside it, rather than
// leave it under a hidden temporary name. Failures are ignored.
void put_back_from_temp(const std::string& temp, const std::string& from);

}  // namespace tessel
