// search_start: starts a search on a thread of its own and answers its id at
// once; the results arrive as "search" events in batches, then one final
// event with the count.
#include <type_traits>

#include "app/backend.h"
#include "app/commands/commands.h"
#include "app/records.h"
#include "core/search/search.h"

namespace tessel {

// Decodes the opts object: name is required text, while content, hidden and max_results are
// optional, and an absent or null field keeps SearchOpts' default.
template <>
struct ArgDecoder<SearchOpts> {
  static Result<SearchOpts> decode(const JsonValue& v) {
    if (!v.IsObject()) return fail(std::string("expected an object"));
    SearchOpts opts;
    // Each optional field uses the decoder for its own type, and any error is prefixed with the
    // field's name, e.g. "field hidden: ...".
    auto field = [&](const char* key, auto& out) -> Result<Ok> {
      auto m = v.FindMember(key);
      using T = std::decay_t<decltype(out)>;
      if (m == v.MemberEnd() || m->value.IsNull()) return Ok{};  // the default stays
      auto got = ArgDecoder<T>::decode(m->value);
      if (!got) return fail("field " + std::string(key) + ": " + got.error());
      out = std::move(got).value();
      return Ok{};
    };
    auto name = v.FindMember("name");
    if (name == v.MemberEnd()) return fail(std::string("missing field name"));
    if (!name->value.IsString()) return fail(std::string("field name: expected text"));
    opts.name.assign(name->value.GetString(), name->value.GetStringLength());
    if (auto r = field("content", opts.content); !r) return fail(r.error());
    if (auto r = field("hidden", opts.hidden); !r) return fail(r.error());
    if (auto r = field("max_results", opts.max_results); !r) return fail(r.error());
    return opts;
  }
};

void register_search_commands(Backend& backend) {
  backend.add("search_start", [](const Call& call) -> CommandResult {
    auto args = call.args.decode<PathArg, SearchOpts>("root", "opts");
    if (!args) return fail(args.error());
    auto& [root, opts] = *args;
    Backend& b = call.backend;
    // The id is drawn and its cancel flag registered before the thread starts, so the id answered
    // can already be cancelled.
    const uint64_t id = b.state().draw_id();
    CancelFlag flag = b.state().register_cancel(id);
    // The thread outlives this call, so id and flag are copied in and root and opts moved in; b is
    // the backend the thread uses for events and state.
    bool started = b.spawn(flag, [&b, id, flag, root = std::move(root), opts = std::move(opts)] {
      const std::vector<Entry> none;
      uint64_t found = run_search(root, opts, *flag, [&](std::vector<Entry>&& batch) {
        b.events().emit("search", to_json(SearchEvent{id, batch, false, 0}));
      });
      // After the batches comes one final event with an empty list, done set and the count found;
      // only then is the cancel flag dropped.
      b.events().emit("search", to_json(SearchEvent{id, none, true, found}));
      b.state().unregister_cancel(id);
    });
    // When no thread started the lambda never runs, so the flag is dropped here instead.
    if (!started) {
      b.state().unregister_cancel(id);
      return fail(std::string("Tessel couldn't start the search: the system refused a new thread."));
    }
    return to_json(id);
  });
}

}  // namespace tessel
