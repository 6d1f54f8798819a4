// Hidden temporary copies a killed process left behind. Where a file system
// has no files without a name (FAT and exFAT drives, many network and FUSE
// file systems), a file copy is written under a hidden name
// ".tessel-copy-<pid>-<n>" beside its target and renamed when complete;
// the process notes each folder where it does so (platform's
// note_temporary_folder). A process killed part-way leaves such a file; the
// next one removes every one of that process's in the folders it noted.
#pragma once

namespace tessel {

// Removes the temporary copies of every process that is gone, and their
// records.
void recover_temporaries();

}  // namespace tessel
