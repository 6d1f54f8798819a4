#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <iostream>
#include <memory>
#include <string>

#include "app/backend.h"
#include "app/json.h"
#include "shell/stdio/line_writer.h"
#include "shell/stdio/stdio_door.h"

namespace tessel {

namespace {

std::string raw_json(const rapidjson::Value& v) {
  rapidjson::StringBuffer buf;
  rapidjson::Writer<rapidjson::StringBuffer> w(buf);
  v.Accept(w);
  return std::string(buf.GetString(), buf.GetSize());
}

// Writes the answer line of one call; a result, which may be megabytes of
// text, is written where it lies.
void write_answer(LineWriter& out, const std::string& id, const Reply& reply) {
  if (reply.ok) {
    out.write_parts({"{\"id\":", id, ",\"ok\":", reply.value, "}"});
  } else {
    out.write_parts({"{\"id\":", id, ",\"err\":", json_string(reply.value), "}"});
  }
}

// Reads one request line and hands it to the backend; a malformed line is
// answered with an error line and the session goes on.
void handle_line(Backend& backend, LineWriter& out, const std::string& line) {
  rapidjson::Document doc;
  doc.Parse<rapidjson::kParseValidateEncodingFlag>(line.data(), line.size());
  if (doc.HasParseError()) {
    write_answer(out, "null",
                 {false, std::string("invalid request: ") + rapidjson::GetParseError_En(doc.GetParseError())});
    return;
  }
  if (!doc.IsObject()) {
    write_answer(out, "null", {false, "invalid request: expected an object"});
    return;
  }
  auto id_it = doc.FindMember("id");
  std::string id = id_it == doc.MemberEnd() ? "null" : raw_json(id_it->value);
  auto cmd_it = doc.FindMember("cmd");
  if (cmd_it == doc.MemberEnd() || !cmd_it->value.IsString()) {
    write_answer(out, id, {false, "invalid request: cmd must be the command's name"});
    return;
  }
  std::string args = "{}";
  auto args_it = doc.FindMember("args");
  if (args_it != doc.MemberEnd() && !args_it->value.IsNull()) args = raw_json(args_it->value);
  backend.invoke(cmd_it->value.GetString(), std::move(args),
                 [&out, id](Reply reply) { write_answer(out, id, reply); });
}

}  // namespace

int run_rpc(Backend& backend) {
  std::ios::sync_with_stdio(false);
  // Shared with the event listener, which may outlive this function on an
  // emitting thread.
  auto writer = std::make_shared<LineWriter>(stdout);
  LineWriter& out = *writer;
  uint64_t token = backend.events().subscribe([writer](std::string_view channel, const std::string& payload) {
    writer->write_parts({"{\"event\":", json_string(channel), ",\"payload\":", payload, "}"});
  });
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    handle_line(backend, out, line);
  }
  backend.wait_idle();
  backend.events().unsubscribe(token);
  return 0;
}

}  // namespace tessel
