// Change notifications on Windows: none yet. Every watcher is refused with
// a plain "not supported" error, so the folder watch answers every folder
// as one its client looks at itself, on the page's periodic check.

#include "platform/watcher.h"

namespace tessel::platform {

namespace {

constexpr const char* kNotSupported = "Watching folders for changes is not supported on this system";

}  // namespace

struct Watcher::Impl {};

SysResult<std::unique_ptr<Watcher>> Watcher::create() { return fail(error_with_text(kNotSupported)); }

Watcher::Watcher(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Watcher::~Watcher() = default;

Result<WatchSet, WatchFailure> Watcher::add(const std::string&) {
  return fail(WatchFailure{WatchRefusal::Other, error_with_text(kNotSupported)});
}

void Watcher::remove(WatchId) {}

std::vector<WatchChange> Watcher::wait(int) { return {}; }

void Watcher::wake() {}

size_t Watcher::size() const { return 0; }

void set_watch_limit_for_tests(size_t) {}

}  // namespace tessel::platform
