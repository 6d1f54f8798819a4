#include "app/backend.h"
#include "app/commands/commands.h"
#include "app/json.h"
#include "core/places/drives.h"
#include "core/places/places.h"

namespace tessel {

void write_json(JsonWriter& w, const Drive& d) {
  w.StartObject();
  write_field(w, "path", d.path);
  write_field(w, "label", d.label);
  write_field(w, "kind", d.kind);
  write_field(w, "total", d.total);
  write_field(w, "free", d.free);
  w.EndObject();
}

void write_json(JsonWriter& w, const Place& p) {
  w.StartObject();
  write_field(w, "id", p.id);
  write_field(w, "label", p.label);
  write_field(w, "path", p.path);
  w.EndObject();
}

void register_place_commands(Backend& backend) {
  backend.add("drives", [](const Call&) -> CommandResult {
    return to_json(list_drives(platform::default_mount_sources()));
  });
  backend.add("places", [](const Call&) -> CommandResult {
    return to_json(list_places(platform::user_dirs_from_env()));
  });
}

}  // namespace tessel
