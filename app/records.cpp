/*
 * Writes each record type the backend sends as a JSON object through the JsonWriter. Most writers
 * use write_field, which pairs a key with the matching write_json overload, so an empty optional
 * becomes null and a vector becomes an array written by its elements' own writers. Entry is the
 * exception. It appends its whole object as text into the stream that raw_value returns, and
 * raw_value has already written the separating comma. append_json_string makes its strings come
 * out as the writer's own would.
 */
#include "app/records.h"

#include <charconv>
#include <string_view>

namespace tessel {

namespace {

void append_bool(JsonText& out, bool v) { out.append(v ? std::string_view("true") : std::string_view("false")); }

template <class T>
void append_number(JsonText& out, T v) {
  // 24 characters hold any 64-bit integer in decimal: at most 20 digits, or 19 and a minus sign.
  char digits[24];
  // to_chars writes no terminating NUL, so the length comes from the returned pointer; for 1234
  // that is four characters.
  auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  out.append(std::string_view(digits, static_cast<size_t>(end - digits)));
}

}  // namespace

// Written straight into the text, not through the writer's calls per key and
// value: a listing writes a hundred thousand of these.
void write_json(JsonWriter& w, const Entry& e) {
  // raw_value writes the comma before this value when needed and counts it as one object. The text
  // appended after it must therefore be one complete object, opened here and closed by the final
  // brace.
  JsonText& out = w.raw_value(rapidjson::kObjectType);
  out.append("{\"name\":");
  append_json_string(out, e.name);
  out.append(",\"path\":");
  append_json_string(out, e.path);
  out.append(",\"is_dir\":");
  append_bool(out, e.is_dir);
  out.append(",\"size\":");
  append_number(out, e.size);
  out.append(",\"modified\":");
  append_number(out, e.modified);
  out.append(",\"created\":");
  append_number(out, e.created);
  out.append(",\"hidden\":");
  append_bool(out, e.hidden);
  out.append(",\"system\":");
  append_bool(out, e.system);
  out.append(",\"readonly\":");
  append_bool(out, e.readonly);
  out.append(",\"is_link\":");
  append_bool(out, e.is_link);
  out.append(",\"ext\":");
  append_json_string(out, e.ext);
  out.append(",\"broken_link\":");
  append_bool(out, e.broken_link);
  // An entry with an empty line has no line key at all, rather than "line":"".
  if (!e.line.empty()) {
    out.append(",\"line\":");
    append_json_string(out, e.line);
  }
  out.append("}");
}

void write_json(JsonWriter& w, const Drive& d) {
  w.StartObject();
  write_field(w, "path", d.path);
  write_field(w, "label", d.label);
  write_field(w, "kind", d.kind);
  write_field(w, "total", d.total);
  write_field(w, "free", d.free);
  w.EndObject();
}

void write_json(JsonWriter& w, const platform::TrashItem& t) {
  w.StartObject();
  write_field(w, "id", t.id);
  write_field(w, "name", t.name);
  write_field(w, "folder", t.folder);
  write_field(w, "deleted", t.deleted);
  write_field(w, "is_dir", t.is_dir);
  w.EndObject();
}

void write_json(JsonWriter& w, const Place& p) {
  w.StartObject();
  write_field(w, "id", p.id);
  write_field(w, "label", p.label);
  write_field(w, "path", p.path);
  w.EndObject();
}

void write_json(JsonWriter& w, const UndoRef& ref) {
  w.StartObject();
  write_field(w, "id", ref.id);
  write_field(w, "label", ref.label);
  w.EndObject();
}

void write_json(JsonWriter& w, const HistoryEntry& h) {
  w.StartObject();
  write_field(w, "id", h.id);
  write_field(w, "label", h.label);
  write_field(w, "time", h.time);
  write_field(w, "items", h.items);
  write_field(w, "gone", h.gone);
  w.EndObject();
}

void write_json(JsonWriter& w, const UndoHistory& h) {
  w.StartObject();
  // entries becomes an array of HistoryEntry objects, and problem becomes null when there is none.
  write_field(w, "entries", h.entries);
  write_field(w, "problem", h.problem);
  w.EndObject();
}

void write_json(JsonWriter& w, const JobEvent& e) {
  w.StartObject();
  write_field(w, "id", e.id);
  write_field(w, "label", e.label);
  write_field(w, "state", e.state);
  write_field(w, "done", e.done);
  write_field(w, "total", e.total);
  write_field(w, "current", e.current);
  write_field(w, "error", e.error);
  write_field(w, "undo", e.undo);
  write_field(w, "dest", e.dest);
  // Only while there is one, so that a job nobody pauses or verifies
  // reports exactly as before.
  if (!e.phase.empty()) write_field(w, "phase", e.phase);
  w.EndObject();
}

void write_json(JsonWriter& w, const QueuedJob& j) {
  w.StartObject();
  write_field(w, "id", j.id);
  write_field(w, "label", j.label);
  write_field(w, "state", j.state);
  write_field(w, "dest", j.dest);
  write_field(w, "verify", j.verify);
  w.EndObject();
}

void write_json(JsonWriter& w, const ArchiveRow& r) {
  w.StartObject();
  write_field(w, "path", r.path);
  write_field(w, "is_dir", r.is_dir);
  write_field(w, "size", r.size);
  write_field(w, "modified", r.modified);
  w.EndObject();
}

void write_json(JsonWriter& w, const SearchEvent& e) {
  w.StartObject();
  write_field(w, "id", e.id);
  // Each entry in the batch goes through the Entry writer above, raw appends included, while the
  // brackets and commas between them come from the writer.
  write_field(w, "entries", e.entries);
  write_field(w, "done", e.done);
  write_field(w, "found", e.found);
  w.EndObject();
}

void write_json(JsonWriter& w, const FolderEvent& e) {
  w.StartObject();
  write_field(w, "folder", e.folder);
  write_field(w, "changed", e.changed);
  // removed is written as an array of strings, next to changed, which holds full Entry objects.
  write_field(w, "removed", e.removed);
  write_field(w, "reload", e.reload);
  write_field(w, "gone", e.gone);
  write_field(w, "fallback", e.fallback);
  w.EndObject();
}

void write_json(JsonWriter& w, const TreeTotals& t) {
  w.StartObject();
  write_field(w, "bytes", t.bytes);
  write_field(w, "files", t.files);
  write_field(w, "dirs", t.dirs);
  w.EndObject();
}

void write_json(JsonWriter& w, const Checksums& c) {
  w.StartObject();
  write_field(w, "md5", c.md5);
  write_field(w, "sha1", c.sha1);
  write_field(w, "sha256", c.sha256);
  write_field(w, "sha512", c.sha512);
  write_field(w, "crc32", c.crc32);
  write_field(w, "size", c.size);
  w.EndObject();
}

void write_json(JsonWriter& w, const CompareRow& r) {
  w.StartObject();
  write_field(w, "rel", r.rel);
  write_field(w, "is_dir", r.is_dir);
  write_field(w, "status", r.status);
  write_field(w, "left_size", r.left_size);
  write_field(w, "right_size", r.right_size);
  write_field(w, "left_modified", r.left_modified);
  write_field(w, "right_modified", r.right_modified);
  w.EndObject();
}

void write_json(JsonWriter& w, const MergeConflict& c) {
  w.StartObject();
  write_field(w, "rel", c.rel);
  write_field(w, "is_dir", c.is_dir);
  write_field(w, "size", c.size);
  write_field(w, "modified", c.modified);
  write_field(w, "dest_is_dir", c.dest_is_dir);
  write_field(w, "dest_size", c.dest_size);
  write_field(w, "dest_modified", c.dest_modified);
  w.EndObject();
}

void write_json(JsonWriter& w, const TextHead& t) {
  w.StartObject();
  write_field(w, "text", t.text);
  write_field(w, "encoding", t.encoding);
  write_field(w, "truncated", t.truncated);
  write_field(w, "binary", t.binary);
  write_field(w, "size", t.size);
  w.EndObject();
}

void write_json(JsonWriter& w, const HexChunk& h) {
  w.StartObject();
  write_field(w, "offset", h.offset);
  // bytes is written element by element rather than with write_field, so that each byte is its own
  // number instead of part of a text value.
  w.Key("bytes");
  w.StartArray();
  // The cast to unsigned char comes first because char may be signed: 0xFF would otherwise read as
  // -1 and reach Uint as 4294967295.
  for (char c : h.bytes) w.Uint(static_cast<unsigned char>(c));
  w.EndArray();
  write_field(w, "size", h.size);
  w.EndObject();
}

}  // namespace tessel
