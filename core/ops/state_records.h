// The records a process keeps under the state folder while it changes the
// user's files in several steps (a batch rename, an extraction), so that the
// next process can finish or undo what a killed one left half done. Each
// record's name says what it is and which process owns it:
// "<kind>-<pid>-<start>-<n>.journal".
//
// A record is acted on only when it can be trusted: the state folder is the
// user's own and no one else can write it, and the record is a regular file
// of the user's, of bounded size. Anything else is left alone (when the
// folder is not the user's) or removed, with a note on standard error.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/state_fs.h"

namespace tessel {

// No record Tessel writes is larger: a batch of 100,000 renames of long
// paths stays well below it.
inline constexpr uint64_t kMaxRecordBytes = 64ull << 20;

// A new record name of this process for `kind`.
std::string new_record_name(const std::string& kind);

// A record of this process's own work: written whole and made durable when
// made, appended to as the work goes on, removed when destroyed (the work
// has ended). When the state folder can't be written, or the record would
// be too big to be read back, the work goes on without one.
class OwnRecord {
 public:
  OwnRecord(const std::string& kind, const std::string& text);
  ~OwnRecord();
  OwnRecord(const OwnRecord&) = delete;
  OwnRecord& operator=(const OwnRecord&) = delete;

  void append(const std::string& text);
  // Appends without waiting for the disk: kept through a killed process,
  // not through a power cut. For notes written often.
  void note(const std::string& text);

  // Takes over a record this process claimed (claim_record): appended to,
  // and removed when destroyed, like one it wrote.
  static std::unique_ptr<OwnRecord> adopt(std::string path);

  // Leaves the record for the next start to find, as if this process had
  // been killed (work the user has not decided on yet).
  void keep() { path_.clear(); }

  // Puts the record in the place of `target` (a file in the state folder)
  // in one step; from then on it is `target`'s, no longer this object's.
  // False when there is no record or it could not be put there (the record
  // is then removed as usual).
  bool replace(const std::string& target);

 private:
  OwnRecord() = default;
  std::string path_;  // empty without a record
};

// The process that owns the record `name` of `kind`; nothing for another
// kind or a name not of that form.
std::optional<platform::ProcessIdentity> record_owner(const std::string& name, const std::string& kind);

struct DeadRecord {
  std::string path;
  platform::ProcessIdentity owner;
  std::string text;
};

// The records of `kind` whose process is gone, read and checked.
std::vector<DeadRecord> dead_records(const std::string& kind);

// Takes a dead process's record over by renaming it to a new name of this
// process: another process recovering at the same time finds it gone, and
// should this one die while recovering, the next one finds it again.
// Answers the new path, or nothing when another process took it first.
std::optional<std::string> claim_record(const DeadRecord& record, const std::string& kind);

// Removes a record that is not what this program writes, with a note.
void discard_record(const std::string& path, const std::string& why);

// Removes a claimed record once what it names is put right.
void remove_record(const std::string& path);

// What recovery does with a dead record it read: acts on it, leaves it for
// a later start (its work is not this start's to put right), or removes it
// unread because it holds what this program never writes (`why`).
struct RecordVerdict {
  enum class Do { Act, Leave, Discard };
  Do what = Do::Act;
  std::string why;
};

// The recovery of one kind of record: each dead record of `kind` is parsed
// (`parse` answers an optional record, empty when the text is not one) and
// judged (`judge` is given that answer); one to act on is claimed first, so
// that no other process acts on it too, then `repair` puts right what a
// parsed record names, and the record is removed. A record that did not
// parse is claimed and removed all the same.
template <class Parse, class Judge, class Repair>
void recover_records(const std::string& kind, Parse parse, Judge judge, Repair repair) {
  for (const auto& record : dead_records(kind)) {
    auto recorded = parse(record.text);
    const RecordVerdict verdict = judge(recorded);
    if (verdict.what == RecordVerdict::Do::Discard) {
      discard_record(record.path, verdict.why);
      continue;
    }
    if (verdict.what == RecordVerdict::Do::Leave) continue;
    auto claimed = claim_record(record, kind);
    if (!claimed) continue;
    if (recorded) repair(*recorded);
    remove_record(*claimed);
  }
}

// A path as a record field: its length, ":", the bytes and "\n".
void put_field(std::string& out, const std::string& value);
// The next field at `at` (moved past it); nothing when malformed.
std::optional<std::string> take_field(const std::string& in, size_t& at);

// True for an absolute path without ".", ".." or empty components: the
// only paths a record may name. By the Windows rules, absolute means a
// drive ("C:\", the drive's root included) or a share ("\\server\share"),
// either slash separates, and a name holding ":" (a file's stream) is refused.
enum class PathRules { Posix, Windows };
bool is_plain_absolute(const std::string& path, PathRules rules);
// The rules of the system this program runs on.
bool is_plain_absolute(const std::string& path);

}  // namespace tessel
