// A script watches a folder through `tessel rpc`: the change another
// program makes arrives as a "folder" event line.
#include <gtest/gtest.h>

#include <algorithm>

#include "test_support/temp_dir.h"

namespace tessel {
namespace {

using testing::lines_of;
using testing::make_dir;
using testing::run_process;
using testing::TempDir;
using testing::tessel_bin;

TEST(RpcWatch, AFileCreatedInAWatchedFolderArrivesAsAnEvent) {
  TempDir tmp;
  make_dir(tmp / "w");
  // The input stays open while the file is made; its end ends the program.
  const std::string watch = R"({"id":1,"cmd":"watch","args":{"client":"script","paths":[")" + tmp / "w" + R"("]}})";
  const std::string script = "printf '%s\\n' '" + watch + "'; sleep 1; : > '" + tmp / "w/made.txt" + "'; sleep 3";
  auto r = run_process({"/bin/sh", "-c", "(" + script + ") | '" + tessel_bin() + "' rpc"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), R"({"id":1,"ok":[]})"), lines.end()) << r.out;
  const bool event = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.rfind(R"({"event":"folder","payload":{"folder":")" + tmp / "w" + "\"", 0) == 0 &&
           l.find("\"name\":\"made.txt\"") != std::string::npos;
  });
  EXPECT_TRUE(event) << r.out;
}

}  // namespace
}  // namespace tessel
