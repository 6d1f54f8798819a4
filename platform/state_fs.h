// Small durable records of this program under the user's state folder, and
// the identity of a process, so that work a killed process left half done
// can be found and finished by the next one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"

namespace tessel::platform {

// Tessel's own state folder: $XDG_STATE_HOME/tessel, else
// ~/.local/state/tessel. Not created here.
std::string state_folder();

// Who a process is: its id and its start time, so that a process id the
// system has given to another process since is not taken for it.
struct ProcessIdentity {
  uint64_t pid = 0;
  uint64_t start = 0;  // clock ticks after boot
};

ProcessIdentity this_process();

// True when the process is still running (the same pid and start time).
bool process_running(const ProcessIdentity& process);

// True when some process, whichever, has the id `pid` now.
bool pid_in_use(uint64_t pid);

// Creates `path` exclusively with `bytes` (and its folder and missing
// parents, private to the user), and flushes both the file and its folder
// entry to disk before answering.
SysResult<Ok> write_durable(const std::string& path, const std::string& bytes);

// Puts the file `from` in the place of `to` in one step (whatever was at
// `to` is replaced; a reader sees the old file or the new one, never a mix)
// and flushes the folder entry to disk. Both must be in the same folder.
SysResult<Ok> replace_durable(const std::string& from, const std::string& to);

// A lock that every process of this user takes on one lock file under the
// state folder before it reads and rewrites a shared record (the undo
// history): a second process waits until the first has written. The lock
// goes with the object, and with the process should it die.
class StateLock {
 public:
  // Waits for the lock on `path`, making the file (private to the user)
  // when it is missing. A symbolic link there is refused.
  static SysResult<StateLock> take(const std::string& path);
  StateLock(StateLock&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
  StateLock& operator=(StateLock&&) = delete;
  StateLock(const StateLock&) = delete;
  ~StateLock();

 private:
  explicit StateLock(int64_t handle) : handle_(handle) {}
  int64_t handle_ = -1;
};

// Appends `bytes` to the file and flushes it to disk.
SysResult<Ok> append_durable(const std::string& path, const std::string& bytes);

// The whole content of a small file.
SysResult<std::string> read_small_file(const std::string& path);

// The content of a record this program wrote, or why it is not taken: it
// must be a regular file (anything else is refused unopened, so a FIFO
// never blocks) of at most `max_bytes`, owned by this user and writable by
// no one else.
Result<std::string, std::string> read_own_record(const std::string& path, uint64_t max_bytes);

// Nothing when `folder` is a folder owned by this user that no one else can
// write (what a record found there says can be trusted); else why not.
std::optional<std::string> not_private_folder(const std::string& folder);

// Appends `bytes` to `path` (made, private to the user, with its folder,
// when missing) without waiting for the disk: what a process killed
// afterwards wrote is still there for the next one.
SysResult<Ok> append_record(const std::string& path, const std::string& bytes);

// Before a hidden temporary copy is made in `folder`: this process notes
// the folder (once) in its own record under the state folder, so that the
// next start can remove what a killed process left there. Failures are
// ignored: the copy goes ahead as it would without the note.
void note_temporary_folder(const std::string& folder);

// The record name note_temporary_folder writes for `who`.
std::string temporary_folders_record(const ProcessIdentity& who);

// Marks a file or folder hidden where a leading dot does not hide it
// (the hidden attribute of FAT and exFAT volumes, where the kernel lets us
// set it); elsewhere nothing happens.
void mark_hidden(const std::string& path);

}  // namespace tessel::platform
