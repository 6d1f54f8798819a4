// Opening, revealing and the chooser, with stand-in programs on a temp PATH.
#include "core/launch/launch.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support/stand_ins.h"

namespace tessel {
namespace {

using testing::ScopedEnv;
using testing::StandIns;

// A name full of what a shell would act on.
constexpr const char* kNastyName = "it's a \"file\" $(touch pwned); `id` & *.txt";

// Each call must reach xdg-open as a single argument: the odd name untouched, and the relative
// "-rf" as the absolute path inside the temp folder, so the opener can't read it as an option.
TEST(OpenDefault, HandsTheWholeAbsolutePathToXdgOpen) {
  StandIns s;
  ScopedEnv env;
  s.use(env);
  s.add_recorder("xdg-open");
  const std::string file = s.dir() / kNastyName;
  testing::write_file(file, "x");
  testing::write_file(s.dir() / "-rf", "x");

  ASSERT_TRUE(open_default(file).ok());
  // The assertion comes only after the old folder is restored, because a failing ASSERT returns at
  // once and would leave the process in the temp folder.
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(s.dir().path());
  auto relative = open_default("-rf");  // never taken for an option
  std::filesystem::current_path(old);
  ASSERT_TRUE(relative.ok());

  // The opened programs run detached, so their records are awaited. The two starts may be logged
  // in either order, which is why they are sorted below.
  auto records = s.wait_for("xdg-open", 2);
  std::vector<std::string> got;
  for (const auto& r : records) got.push_back(r.args.at(0));
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{s.dir() / "-rf", file}));
  // A shell reading the name would have run the substitution in it and made this file.
  EXPECT_FALSE(std::filesystem::exists(s.dir() / "pwned"));
}

TEST(OpenDefault, Failures) {
  StandIns s;
  ScopedEnv env;
  s.use(env);
  auto gone = open_default(s.dir() / "gone");
  ASSERT_FALSE(gone.ok());
  // No xdg-open was added, yet the error is the system's errno 2 text, so the missing path is
  // caught before any program lookup.
  EXPECT_EQ(gone.error(), "No such file or directory (os error 2)");
  // The folder exists, but with no xdg-open recorder the start itself fails, with the fixed
  // wording.
  auto no_opener = open_default(s.dir().path());
  ASSERT_FALSE(no_opener.ok());
  EXPECT_EQ(no_opener.error(), "program not found");
}

TEST(Reveal, AsksTheFileManagerOverTheSessionBus) {
  StandIns s;
  ScopedEnv env;
  s.use(env);
  env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (s.dir() / "bus"));
  s.add_recorder("dbus-send");
  s.add_recorder("xdg-open");
  const std::string file = s.dir() / "a b/é'#%?.txt";
  testing::write_file(file, "x");
  ASSERT_TRUE(reveal(file).ok());
  auto calls = s.records_of("dbus-send");  // a helper: finished before reveal answers
  ASSERT_EQ(calls.size(), 1u);
  // The path keeps its slashes. The space, the two UTF-8 bytes of é and each of ' # % ? are
  // percent-encoded.
  const std::string uri = "file://" + s.dir().path() + "/a%20b/%C3%A9%27%23%25%3F.txt";
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"--session", "--print-reply", "--reply-timeout=5000",
                                                      "--dest=org.freedesktop.FileManager1",
                                                      "/org/freedesktop/FileManager1",
                                                      "org.freedesktop.FileManager1.ShowItems", "array:string:" + uri,
                                                      "string:"}));
  // The pause gives a wrongly started xdg-open time to record itself; a successful ShowItems call
  // must leave the folder unopened.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(s.records_of("xdg-open").empty());
}

TEST(Reveal, OpensTheParentFolderWhenNoFileManagerAnswers) {
  // There are two ways to lose the file manager: a bus whose dbus-send exits with 1, and no bus
  // address at all, where dbus-send is not run.
  for (bool bus : {true, false}) {
    SCOPED_TRACE(bus ? "the call fails" : "no session bus");
    StandIns s;
    ScopedEnv env;
    s.use(env);
    if (bus) {
      env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (s.dir() / "bus"));
    } else {
      env.unset("DBUS_SESSION_BUS_ADDRESS");
      env.set("XDG_RUNTIME_DIR", s.dir().path());
    }
    s.add_recorder("dbus-send", "exit 1");
    s.add_recorder("xdg-open");
    testing::make_dir(s.dir() / "folder");
    // The link points nowhere, yet only the link itself has to exist; the opener receives its
    // parent folder.
    std::filesystem::create_symlink("nowhere", s.dir() / "folder/dangling");
    ASSERT_TRUE(reveal(s.dir() / "folder/dangling").ok());  // the link itself is there
    auto records = s.wait_for("xdg-open");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].args, (std::vector<std::string>{s.dir() / "folder"}));
    EXPECT_EQ(s.records_of("dbus-send").size(), bus ? 1u : 0u);
  }
}

TEST(Reveal, AMissingItemIsReported) {
  StandIns s;
  ScopedEnv env;
  s.use(env);
  s.add_recorder("xdg-open");
  auto gone = reveal(s.dir() / "gone");
  ASSERT_FALSE(gone.ok());
  // Unlike open_default, a missing item gets a sentence of its own naming the path, not the
  // system's text.
  EXPECT_EQ(gone.error(), s.dir() / "gone isn't there anymore.");
}

TEST(OpenWith, StartsTheChooserWithThePathAsOneArgument) {
  StandIns s;
  ScopedEnv env;
  s.use(env);
  std::string chooser = s.add_recorder("chooser");
  const std::string file = s.dir() / kNastyName;
  ASSERT_TRUE(open_with(file, chooser).ok());
  auto records = s.wait_for("chooser");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].args, (std::vector<std::string>{"open-with", file}));
  // A chooser path that doesn't exist gives the same fixed wording as a program missing from PATH.
  auto missing = open_with(file, s.dir() / "no-chooser");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "program not found");
}

TEST(FileUri, EncodesEverythingButUnreservedCharactersAndSlashes) {
  // Kept as they are: - _ . ~ and /. The space and comma are encoded, and a lone byte that is not
  // valid UTF-8 is encoded too, in upper-case hex.
  EXPECT_EQ(file_uri("/"), "file:///");
  EXPECT_EQ(file_uri("/a-b_c.d~/x y,z"), "file:///a-b_c.d~/x%20y%2Cz");
  EXPECT_EQ(file_uri("/\xff"), "file:///%FF");
}

}  // namespace
}  // namespace tessel
