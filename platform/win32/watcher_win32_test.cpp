// Change notifications are not built on Windows: every watcher is refused.

#include <gtest/gtest.h>

#include <string>

#include "platform/watcher.h"

namespace tessel::platform {
namespace {

TEST(Win32Watcher, WatchingIsRefusedSoClientsLookForChangesThemselves) {
  auto made = Watcher::create();
  ASSERT_FALSE(made);
  EXPECT_NE(made.error().text.find("not supported"), std::string::npos);
}

}  // namespace
}  // namespace tessel::platform
