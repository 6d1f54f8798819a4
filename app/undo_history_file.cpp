/*
 * Turns undo entries into the history file's JSON text and back. Writing visits each record with
 * WriteRecord, which adds the kind's own fields after id, label and time, and join_undo_history
 * wraps the encoded entries in a header with format, version and unused id. Reading checks that
 * header, then gives each entry to read_entry, whose EntryReader fetches fields by key, counts
 * them and keeps the first fault; decode_undo_history then checks ids across entries.
 */
#include "app/undo_history_file.h"

#include <rapidjson/document.h>

#include <unordered_set>

#include "app/json.h"
#include "app/json_read.h"
#include "core/ops/op_paths.h"
#include "core/ops/state_records.h"
#include "core/ops/undo_journal.h"
#include "core/paths/path_text.h"
#include "core/text/utf8.h"

namespace tessel {

namespace {

// An entry whose label is longer than this many bytes is refused by read_entry.
constexpr size_t kMaxLabelBytes = 4096;

// ---- writing

void write_stamp(JsonWriter& w, const MadeStamp& s) {
  // Seven numbers in a fixed order: device, inode and size as unsigned, then the modification and
  // change times as signed seconds and nanoseconds; read_stamp expects exactly this shape.
  w.StartArray();
  w.Uint64(s.device);
  w.Uint64(s.inode);
  w.Uint64(s.size);
  w.Int64(s.modified_sec);
  w.Int64(s.modified_nsec);
  w.Int64(s.changed_sec);
  w.Int64(s.changed_nsec);
  w.EndArray();
}

void write_pairs(JsonWriter& w, const char* key, const std::vector<std::pair<std::string, std::string>>& pairs) {
  write_field(w, key, pairs);
}

struct WriteRecord {
  JsonWriter& w;
  void operator()(const CopyRecord& r) const {
    write_field(w, "kind", "copy");
    w.Key("created");
    w.StartArray();
    for (const auto& path : r.created) {
      w.StartArray();
      write_json(w, path);
      auto stamp = r.stamps.find(path);
      // A path with no stamp, or with an inode-0 stamp, is written as null, and read_stamp turns
      // null back into an inode-0 stamp, so both come back as a stamp no file matches.
      if (stamp == r.stamps.end() || stamp->second.inode == 0) {
        w.Null();
      } else {
        write_stamp(w, stamp->second);
      }
      w.EndArray();
    }
    w.EndArray();
    write_field(w, "replaced", r.replaced);
  }
  void operator()(const MoveRecord& r) const {
    write_field(w, "kind", "move");
    write_pairs(w, "moves", r.moves);
    write_field(w, "replaced", r.replaced);
    write_field(w, "emptied", r.emptied);
  }
  void operator()(const RenameRecord& r) const {
    write_field(w, "kind", "rename");
    write_pairs(w, "pairs", r.pairs);
  }
  void operator()(const TrashRecord& r) const {
    write_field(w, "kind", "trash");
    write_field(w, "paths", r.paths);
  }
  void operator()(const CreateRecord& r) const {
    write_field(w, "kind", "create");
    write_field(w, "path", r.path);
  }
};

// ---- reading

using Value = rapidjson::Value;

// Reads one entry's fields; the first fault is kept as the reason.
class EntryReader {
 public:
  explicit EntryReader(const Value& object) : object_(object) {}

  const std::string& fault() const { return fault_; }
  bool ok() const { return fault_.empty(); }

  // Each key found is counted in used_, which no_others later compares with the object's member
  // count; a missing key records a fault and yields null.
  const Value* member(const char* key) {
    auto it = object_.FindMember(key);
    if (it == object_.MemberEnd()) {
      refuse(std::string(key) + ": missing");
      return nullptr;
    }
    ++used_;
    return &it->value;
  }

  // No member beyond those read: a field this program does not know would
  // be one it does not check.
  void no_others() {
    if (ok() && object_.MemberCount() != used_) refuse("a field Tessel doesn't write");
  }

  std::string path(const Value& v, const char* what) {
    // refuse returns its own empty value, so the comma form records the fault and returns an empty
    // result in one statement.
    if (!v.IsString()) return refuse(std::string(what) + ": not a path"), std::string();
    // The JSON string is turned back into bytes by bytes_from_escapes before the checks, so a NUL
    // byte or a path that is_plain_absolute rejects is caught after unescaping.
    std::string p = bytes_from_escapes(std::string_view(v.GetString(), v.GetStringLength()));
    if (p.find('\0') != std::string::npos || !is_plain_absolute(p)) {
      refuse(std::string(what) + ": not a plain absolute path");
      return {};
    }
    return p;
  }

  std::vector<std::string> paths(const char* key) {
    std::vector<std::string> out;
    const Value* v = member(key);
    if (!v) return out;
    if (!v->IsArray()) return refuse(std::string(key) + ": not a list"), out;
    for (const auto& item : v->GetArray()) {
      out.push_back(path(item, key));
      if (!ok()) break;
    }
    return out;
  }

  std::vector<std::pair<std::string, std::string>> pairs(const char* key) {
    std::vector<std::pair<std::string, std::string>> out;
    const Value* v = member(key);
    if (!v) return out;
    if (!v->IsArray()) return refuse(std::string(key) + ": not a list"), out;
    for (const auto& item : v->GetArray()) {
      if (!item.IsArray() || item.Size() != 2) return refuse(std::string(key) + ": not a pair of paths"), out;
      std::string from = path(item[0], key), to = path(item[1], key);
      if (!ok()) break;
      if (from == to) return refuse(std::string(key) + ": a pair names one path twice"), out;
      out.emplace_back(std::move(from), std::move(to));
    }
    return out;
  }

  std::string refuse(std::string why) {
    // Only the first fault is kept, so later checks that fail because of it, such as a member read
    // from an already faulty entry, don't replace the reason.
    if (fault_.empty()) fault_ = std::move(why);
    return {};
  }

 private:
  const Value& object_;
  rapidjson::SizeType used_ = 0;
  std::string fault_;
};

// A stamp as written, or one that no file matches (inode 0) when it is
// missing or not of the form written: the copy then counts as changed.
MadeStamp read_stamp(const Value& v) {
  MadeStamp s;
  // A null, as the writer puts for a missing stamp, fails IsArray and gets the default stamp; so
  // does any element of the wrong sign or width, e.g. a negative size.
  if (!v.IsArray() || v.Size() != 7) return s;
  for (rapidjson::SizeType i = 0; i < 3; ++i) {
    if (!v[i].IsUint64()) return MadeStamp{};
  }
  for (rapidjson::SizeType i = 3; i < 7; ++i) {
    if (!v[i].IsInt64()) return MadeStamp{};
  }
  s = MadeStamp{v[0].GetUint64(), v[1].GetUint64(), v[2].GetUint64(), v[3].GetInt64(),
                v[4].GetInt64(),  v[5].GetInt64(),  v[6].GetInt64()};
  if (s.inode == 0) return MadeStamp{};
  return s;
}

// On a fault this may still return a record (a move with a bad list, a create with an empty path),
// so read_entry checks in.ok() as well as the result.
std::optional<UndoRecord> read_record(EntryReader& in, const std::string& kind) {
  if (kind == "copy") {
    CopyRecord r;
    const Value* created = in.member("created");
    if (!created) return std::nullopt;
    if (!created->IsArray()) return in.refuse("created: not a list"), std::nullopt;
    for (const auto& item : created->GetArray()) {
      if (!item.IsArray() || item.Size() != 2) return in.refuse("created: not a path and its stamp"), std::nullopt;
      std::string path = in.path(item[0], "created");
      if (!in.ok()) return std::nullopt;
      r.stamps[path] = read_stamp(item[1]);
      r.created.push_back(std::move(path));
    }
    r.replaced = in.paths("replaced");
    return r;
  }
  if (kind == "move") {
    MoveRecord r;
    r.moves = in.pairs("moves");
    r.replaced = in.paths("replaced");
    r.emptied = in.paths("emptied");
    return r;
  }
  if (kind == "rename") {
    RenameRecord r;
    r.pairs = in.pairs("pairs");
    // A rename gives an item another name in its own folder, nothing more.
    for (const auto& [from, to] : r.pairs) {
      if (parent_folder(from) != parent_folder(to)) return in.refuse("pairs: a rename across folders"), std::nullopt;
    }
    return r;
  }
  if (kind == "trash") return TrashRecord{in.paths("paths")};
  if (kind == "create") {
    const Value* path = in.member("path");
    if (!path) return std::nullopt;
    return CreateRecord{in.path(*path, "path")};
  }
  // Any other kind word refuses the entry; no_others then adds nothing, since it only checks while
  // no fault is kept.
  in.refuse("an unknown kind of change");
  return std::nullopt;
}

Result<UndoEntry> read_entry(const Value& v) {
  if (!v.IsObject()) return fail(std::string("not an object"));
  EntryReader in(v);
  UndoEntry e;
  // All four common keys are fetched before any check, so the first missing one names the fault
  // and the found ones still count toward used_.
  const Value* id = in.member("id");
  const Value* label = in.member("label");
  const Value* time = in.member("time");
  const Value* kind = in.member("kind");
  if (!in.ok()) return fail(in.fault());
  // Ids run from 1 to kMaxUndoId, matching the unused_id range of 1 to kMaxUndoId + 1 accepted by
  // decode_undo_history.
  if (!id->IsUint64() || id->GetUint64() == 0 || id->GetUint64() > kMaxUndoId) {
    return fail(std::string("id: not a positive whole number"));
  }
  if (!label->IsString() || label->GetStringLength() > kMaxLabelBytes) return fail(std::string("label: not a short text"));
  // Time must be a non-negative 64-bit integer: -1 or 1.5 is refused.
  if (!time->IsInt64() || time->GetInt64() < 0) return fail(std::string("time: not a time"));
  if (!kind->IsString()) return fail(std::string("kind: not a word"));
  e.id = id->GetUint64();
  e.label = bytes_from_escapes(std::string_view(label->GetString(), label->GetStringLength()));
  e.time = time->GetInt64();
  auto record = read_record(in, std::string(kind->GetString(), kind->GetStringLength()));
  // Checked after the record's fields are read, so the count includes them: one key beyond id,
  // label, time, kind and the kind's own fields refuses the entry.
  in.no_others();
  if (!in.ok() || !record) return fail(in.fault());
  if (!worth_keeping(*record)) return fail(std::string("nothing to undo"));
  e.record = std::move(*record);
  return e;
}

}  // namespace

std::string encode_undo_entry(const UndoEntry& e) {
  JsonText text;
  JsonWriter w(text);
  w.StartObject();
  write_field(w, "id", e.id);
  write_field(w, "label", e.label);
  write_field(w, "time", e.time);
  // The visitor adds "kind" and the record's own fields to this same object, after id, label and
  // time.
  std::visit(WriteRecord{w}, e.record);
  w.EndObject();
  return text.take();
}

std::string join_undo_history(const std::vector<std::string>& encoded, uint64_t unused_id) {
  // The header is written in a fixed order without spaces; UndoHistoryStore::peek_unused_id
  // matches this exact prefix, so a change here must be matched there.
  std::string out = "{\"format\":" + json_string(kUndoHistoryFormat) + ",\"version\":" +
                    std::to_string(kUndoHistoryVersion) + ",\"unused_id\":" + std::to_string(unused_id) +
                    ",\"entries\":[\n";
  for (size_t i = 0; i < encoded.size(); ++i) {
    out += encoded[i];
    out += i + 1 < encoded.size() ? ",\n" : "\n";
  }
  out += "]}\n";
  return out;
}

std::string encode_undo_history(const StoredHistory& history) {
  std::vector<std::string> encoded;
  encoded.reserve(history.entries.size());
  for (const auto& e : history.entries) encoded.push_back(encode_undo_entry(e));
  return join_undo_history(encoded, history.unused_id);
}

Result<StoredHistory> decode_undo_history(std::string_view text) {
  rapidjson::Document doc;
  if (auto parsed = parse_json(text, doc); !parsed) return fail("damaged: " + parsed.error());
  if (!doc.IsObject()) return fail(std::string("damaged: not an object"));
  auto format = doc.FindMember("format");
  auto version = doc.FindMember("version");
  if (format == doc.MemberEnd() || !format->value.IsString() ||
      std::string_view(format->value.GetString(), format->value.GetStringLength()) != kUndoHistoryFormat) {
    return fail(std::string("not an undo history of Tessel"));
  }
  if (version == doc.MemberEnd() || !version->value.IsInt() || version->value.GetInt() != kUndoHistoryVersion) {
    return fail(std::string("written by another version of Tessel"));
  }
  auto unused = doc.FindMember("unused_id");
  if (unused == doc.MemberEnd() || !unused->value.IsUint64() || unused->value.GetUint64() == 0 ||
      unused->value.GetUint64() > kMaxUndoId + 1) {
    return fail(std::string("damaged: no unused id"));
  }
  auto list = doc.FindMember("entries");
  // Exactly four top-level members are allowed, and all four have been found by now, so any extra
  // key refuses the file.
  if (list == doc.MemberEnd() || !list->value.IsArray() || doc.MemberCount() != 4) {
    return fail(std::string("damaged: not a list of entries"));
  }
  if (list->value.Size() > UndoJournal::kMaxEntries) return fail(std::string("damaged: too many entries"));
  StoredHistory out;
  out.unused_id = unused->value.GetUint64();
  std::unordered_set<uint64_t> ids;
  for (const auto& item : list->value.GetArray()) {
    const std::string where = "damaged: entry " + std::to_string(out.entries.size() + 1) + ": ";
    auto entry = read_entry(item);
    if (!entry) return fail(where + entry.error());
    if (!ids.insert(entry->id).second) return fail(where + "an id given twice");
    // Every stored id must be below unused_id, so ids handed out from unused_id can't collide with
    // stored ones.
    if (entry->id >= out.unused_id) return fail(where + "an id at or above the unused one");
    out.entries.push_back(std::move(entry).value());
  }
  return out;
}

}  // namespace tessel
