/*
 * Registers the preview commands, each a thin bridge: decode the named arguments, call the core
 * function, turn a failure of either into the command's error, and otherwise answer the result as
 * JSON.
 */
#include "app/backend.h"
#include "app/commands/commands.h"
#include "app/records.h"
#include "core/preview/office_text.h"
#include "core/preview/sniff.h"
#include "core/preview/text_access.h"

namespace tessel {

void register_preview_commands(Backend& backend) {
  backend.add("read_text", [](const Call& call) -> CommandResult {
    // max bounds how much of the file goes into the answer; the tests show a cut-off head reported
    // with truncated true and the whole file's size.
    auto args = call.args.decode<PathArg, uint64_t>("path", "max");
    if (!args) return fail(args.error());
    auto& [path, max] = *args;
    auto head = read_text(path, max);
    if (!head) return fail(head.error());
    return to_json(*head);
  });

  backend.add("write_text", [](const Call& call) -> CommandResult {
    auto args = call.args.decode<PathArg, FileText, std::string>("path", "text", "encoding");
    if (!args) return fail(args.error());
    auto& [path, text, encoding] = *args;
    auto written = write_text(path, text, encoding);
    if (!written) return fail(written.error());
    // write_text has no value to answer, so a success is the JSON literal null.
    return std::string("null");
  });

  backend.add("read_hex", [](const Call& call) -> CommandResult {
    auto args = call.args.decode<PathArg, uint64_t, uint64_t>("path", "offset", "len");
    if (!args) return fail(args.error());
    auto& [path, offset, len] = *args;
    auto chunk = read_hex(path, offset, len);
    if (!chunk) return fail(chunk.error());
    return to_json(*chunk);
  });

  backend.add("sniff", [](const Call& call) -> CommandResult {
    // sniff and office_text take a single argument, so they use get rather than decode.
    auto path = call.args.get<PathArg>("path");
    if (!path) return fail(path.error());
    auto word = sniff(*path);
    if (!word) return fail(word.error());
    return to_json(*word);
  });

  backend.add("office_text", [](const Call& call) -> CommandResult {
    auto path = call.args.get<PathArg>("path");
    if (!path) return fail(path.error());
    auto text = office_text(*path);
    if (!text) return fail(text.error());
    return to_json(*text);
  });
}

}  // namespace tessel
