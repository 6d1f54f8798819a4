// The file-changing facilities the operations need: creating, renaming,
// removing and copying. Every call is one system step or a careful sequence
// of them; none ever replaces an existing item unless it says so.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/fs.h"
#include "platform/native_handle.h"

namespace tessel::platform {

class DirHandle;

// Creates one folder (its parent must exist). Fails with AlreadyExists when
// anything is there already, so a folder is never "made" twice.
SysResult<Ok> make_folder(const std::string& path);

// Creates `path` and any missing parents; a folder already there is fine.
SysResult<Ok> make_folders(const std::string& path);

// Creates an empty file exclusively: a file that appeared in the meantime is
// never emptied (AlreadyExists instead).
SysResult<Ok> create_new_file(const std::string& path);

// Renames without ever replacing an existing target (AlreadyExists). Fails
// with the system's error across file systems, so it never copies by itself.
SysResult<Ok> rename_no_replace(const std::string& from, const std::string& to);

// The id of this process, for short-lived names that must not clash with
// another process's (a batch rename's temporary names).
uint64_t process_id();

// Removes an empty folder.
SysResult<Ok> remove_empty_folder(const std::string& path);

// Removes a file, link or special file itself (never a folder).
SysResult<Ok> remove_file(const std::string& path);

// Removes a folder with everything below it. Links inside are removed as
// links and never followed, also when one is swapped in while removing.
// Another mount (a file system, or a bind-mounted folder) is never entered:
// meeting one, at `path` or below it, stops the removal with EBUSY. Works
// at any depth with a few folders open at a time.
SysResult<Ok> remove_tree(const std::string& path);

// Steps relative to an open folder the caller has checked. Each names a
// child of that folder and never follows a link on the way, so a folder
// swapped for a link after the check can't send a write, a rename or a
// removal anywhere else: it lands in the folder the handle holds, or fails.

// Creates the folder `name` in `dir` and opens it. Fails with AlreadyExists
// when anything is there; a link put there meanwhile fails the open.
SysResult<std::unique_ptr<DirHandle>> make_child_folder(const DirHandle& dir, const std::string& name);

// Renames the child `from_name` of `from` to the child `to_name` of `to`,
// never replacing anything (AlreadyExists), never copying.
SysResult<Ok> rename_child(const DirHandle& from, const std::string& from_name, const DirHandle& to,
                           const std::string& to_name);

// Removes the child `name` of `dir`: a file, link or special file itself,
// or a folder with everything below it, as remove_tree does.
SysResult<Ok> remove_child(const DirHandle& dir, const std::string& name);

// Removes the child `name` of `dir` when it is an empty folder (never a
// link, never anything with contents).
SysResult<Ok> remove_empty_child(const DirHandle& dir, const std::string& name);

// Gives the open folder `to` the permission bits and times of `from`.
SysResult<Ok> copy_folder_attributes(const DirHandle& from, const DirHandle& to);

// Copies one regular file's bytes, block by block. open_at() refuses anything
// that is not a regular file (pipes, sockets, devices are never opened for
// reading: the open does not block and the type is checked on the handle).
// The bytes go to a file without a name in the target's folder (O_TMPFILE),
// or, where the file system has no such files, to a hidden temporary name
// there; finish() gives it the target's name, never replacing anything. So
// no partial file ever carries the target's name: a full disk, a cancel or
// a killed process leaves at most a hidden temporary file (none at all with
// O_TMPFILE), which the next start removes (note_temporary_folder); on FAT
// and exFAT it also carries the hidden attribute.
class FileCopier {
 public:
  enum class Side { Source, Target };
  struct Failure {
    Side side = Side::Source;
    SysError error;
  };
  template <class T>
  using CopyResult = Result<T, Failure>;

  // Copies the child `from_name` of the open folder `from` (a link followed
  // to its file), or the path `from_name` when `from` is null, to the child
  // `to_name` of the open folder `to`. The unfinished copy and its naming
  // stay inside `to`, whatever becomes of the path that named it. For a big
  // file (8 MiB or more), fails with AlreadyExists at once when something
  // is at `to_name`; finish() refuses a taken name in every case.
  static CopyResult<std::unique_ptr<FileCopier>> open_at(const DirHandle* from, const std::string& from_name,
                                                         const DirHandle& to, const std::string& to_name);
  ~FileCopier();
  FileCopier(const FileCopier&) = delete;
  FileCopier& operator=(const FileCopier&) = delete;

  // Copies up to `max` bytes with the in-kernel copy where the file systems
  // allow it, else by reading and writing; answers the bytes copied, 0 at
  // the end of the source. Interrupted calls are retried.
  CopyResult<uint64_t> copy_block(uint64_t max);

  // Gives the copy the source's permission bits and times (failures to set
  // them are ignored), then names it `to` (AlreadyExists when something took that name meanwhile: the
  // copy is then discarded) and closes both. Fails when closing reports an
  // error of a write that was delayed until then (the copy is removed).
  CopyResult<Ok> finish();

  // Closes both files and removes the unfinished copy.
  void discard();

  // The source's length when it was opened.
  uint64_t size() const { return size_; }

  // A verified copy. With a tap, copy_block reads and writes through this
  // process (never the in-kernel copy, which would hide the bytes) and
  // hands every block it read from the source to the tap, which can take a
  // digest of it on the way.
  using Tap = std::function<void(const unsigned char* bytes, size_t count)>;
  void set_tap(Tap tap);

  // Reads the written copy back from the disk, not from the cache: the
  // first call reopens it for direct reads (O_DIRECT; where the file system
  // has none, the copy is made durable and its cached pages dropped). Each
  // call hands up to `max` bytes to `tap`, in order; 0 at the end. Call
  // after the last copy_block and before finish().
  CopyResult<uint64_t> read_back(uint64_t max, const Tap& tap);

  // For tests of the check that reads a copy back: while on, every copy
  // read back has its first byte changed on the disk first, as a failing
  // drive or cable would.
  static void corrupt_read_backs_for_tests(bool on);

 private:
  FileCopier(NativeHandle in, NativeHandle out, NativeHandle dir, std::string to, std::string temp, uint32_t mode);
  NativeHandle in_ = kNoHandle;
  NativeHandle out_ = kNoHandle;
  NativeHandle dir_ = kNoHandle;      // the target's folder, held open until the copy is named or discarded
  std::string to_;    // the target's name in dir_
  std::string temp_;  // the hidden temporary name in dir_; empty for a file without a name
  uint32_t mode_ = 0;
  uint64_t size_ = 0;    // the source's size when opened
  uint64_t copied_ = 0;
  FileTime atime_, mtime_;
  bool kernel_copy_ = true;
  Tap tap_;              // set for a verified copy
  NativeHandle back_ = kNoHandle;  // the copy opened again for reading it back
  bool back_direct_ = false;
  uint64_t read_back_ = 0;
};

// Makes what was written at `path` (a file, or a folder with everything
// below it) durable: the file and its folder entry, or the whole file system
// it is on. A move calls it before it removes its source.
SysResult<Ok> flush_to_disk(const std::string& path);
// The same for the child `name` of the open folder `dir` (never a link followed).
SysResult<Ok> flush_child_to_disk(const DirHandle& dir, const std::string& name);

}  // namespace tessel::platform
