#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/backend.h"
#include "app/json.h"
#include "app/json_read.h"
#include "platform/input_stream.h"
#include "shell/stdio/line_writer.h"
#include "shell/stdio/stdio_door.h"

namespace tessel {

namespace {

// The longest request line read. The largest real request is an edited
// file's text (the editor opens up to 16 MiB) written as a JSON string.
constexpr size_t kMaxLine = size_t{64} << 20;

// Reads standard input line by line, never holding more than kMaxLine of a
// line: the rest of a longer one is read past and dropped.
class LineReader {
 public:
  enum class Got { Line, TooLong, End };

  explicit LineReader(std::FILE* in) : in_(in), buffer_(size_t{1} << 16) {}

  Got next(std::string& line) {
    line.clear();
    bool any = false;
    bool too_long = false;
    for (;;) {
      if (pos_ == len_ && !fill()) {
        if (!any) return Got::End;
        return too_long ? Got::TooLong : Got::Line;
      }
      any = true;
      const char* start = buffer_.data() + pos_;
      const char* newline = static_cast<const char*>(std::memchr(start, '\n', len_ - pos_));
      const size_t take = newline ? static_cast<size_t>(newline - start) : len_ - pos_;
      if (!too_long && line.size() + take > kMaxLine) {
        too_long = true;
        std::string().swap(line);
      }
      if (!too_long) line.append(start, take);
      pos_ += take;
      if (newline) {
        ++pos_;
        return too_long ? Got::TooLong : Got::Line;
      }
    }
  }

 private:
  // Takes what has arrived (read, not fread: fread would wait for a whole
  // buffer, so a caller who writes one request and waits for its answer
  // would wait forever).
  bool fill() {
    pos_ = 0;
    len_ = 0;
    long n = platform::read_available(in_, buffer_.data(), buffer_.size());
    if (n > 0) len_ = static_cast<size_t>(n);
    return n > 0;
  }

  std::FILE* in_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
};

// Writes the answer line of one call; a result, which may be megabytes of
// text, is written where it lies.
void write_answer(LineWriter& out, const std::string& id, const Reply& reply) {
  if (reply.ok) {
    out.write_parts({"{\"id\":", id, ",\"ok\":", reply.value, "}"});
  } else {
    out.write_parts({"{\"id\":", id, ",\"err\":", json_string(reply.value), "}"});
  }
}

const RawMember* member(const std::vector<RawMember>& members, std::string_view key) {
  for (const auto& m : members) {
    if (m.key == key) return &m;
  }
  return nullptr;
}

// Reads one request line and hands it to the backend; a malformed line is
// answered with an error line and the session goes on. The id comes back
// exactly as it was written (a number of 30 digits stays those digits), and
// the arguments go to the backend as their own text, never re-encoded.
void handle_line(Backend& backend, LineWriter& out, const std::string& line) {
  auto members = raw_members(line);
  if (!members) {
    write_answer(out, "null", {false, "invalid request: " + members.error()});
    return;
  }
  const RawMember* id_member = member(*members, "id");
  std::string id = id_member ? std::string(id_member->text) : "null";
  const RawMember* cmd = member(*members, "cmd");
  rapidjson::Document name;
  if (!cmd || !parse_json(cmd->text, name) || !name.IsString()) {
    write_answer(out, id, {false, "invalid request: cmd must be the command's name"});
    return;
  }
  const RawMember* args = member(*members, "args");
  std::string args_text = args && args->text != "null" ? std::string(args->text) : "{}";
  backend.invoke(std::string(name.GetString(), name.GetStringLength()), std::move(args_text),
                 [&out, id](Reply reply) { write_answer(out, id, reply); });
}

}  // namespace

int run_rpc(Backend& backend) {
  // Shared with the event listener, which may outlive this function on an
  // emitting thread.
  auto writer = std::make_shared<LineWriter>(stdout);
  LineWriter& out = *writer;
  uint64_t token = backend.events().subscribe([writer](std::string_view channel, const std::string& payload) {
    writer->write_parts({"{\"event\":", json_string(channel), ",\"payload\":", payload, "}"});
  });
  LineReader in(stdin);
  std::string line;
  for (;;) {
    const LineReader::Got got = in.next(line);
    if (got == LineReader::Got::End) break;
    if (got == LineReader::Got::TooLong) {
      write_answer(out, "null",
                   {false, "invalid request: the line is longer than " + std::to_string(kMaxLine >> 20) + " MiB"});
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    handle_line(backend, out, line);
  }
  backend.wait_idle();
  backend.events().unsubscribe(token);
  return 0;
}

}  // namespace tessel
