// The record of an extraction in flight. The archive tool writes into a
// hidden folder first (".tessel-extract-…", beside a new target or inside
// an existing one); only a whole extraction is then put in place. Before the
// tool starts, the job records that folder and its target under the user's
// state folder, and notes when it starts putting items in place. A process
// killed part-way is put right by the next one, at its start or at the next
// extraction into that target: killed while the tool ran, its hidden folder
// goes (nothing of the user's was touched yet); killed while placing items,
// the placing is finished (each item already there went to the Trash, so
// the rest does too): the target then holds the whole archive, and nothing
// of the user's is lost.
#pragma once

#include <string>
#include <vector>

#include "core/ops/state_records.h"

namespace tessel {

class ExtractJournal {
 public:
  // `staging`: the hidden folder; `dest`: the target folder; `into_existing`:
  // the target existed (items are placed into it one by one) or the staging
  // folder becomes the target by one rename.
  ExtractJournal(const std::string& staging, const std::string& dest, bool into_existing);
  ~ExtractJournal();  // the extraction has ended: the record goes
  ExtractJournal(const ExtractJournal&) = delete;
  ExtractJournal& operator=(const ExtractJournal&) = delete;

  // The tool has finished: from here an interrupted extraction is finished.
  void placing();

 private:
  OwnRecord record_;
};

// Finishes or rolls back every recorded extraction whose process is gone;
// with `folders`, only those into one of them.
void recover_extracts(const std::vector<std::string>& folders = {});

}  // namespace tessel
