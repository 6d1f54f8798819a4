// The external editor: the desktop's default for text (real xdg-mime and
// gio on a fixture desktop entry), a known editor, a terminal editor.
#include "core/launch/editor.h"

#include <gtest/gtest.h>

#include "test_support/stand_ins.h"

namespace tessel {
namespace {

using testing::ScopedEnv;
using testing::StandIns;

// Clears every variable that could choose a desktop, terminal or editor, so only what each test
// sets decides.
void clear_desktop(ScopedEnv& env) {
  for (auto v : {"XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "DESKTOP_SESSION", "TERMINAL",
                 "VISUAL", "EDITOR"}) {
    env.unset(v);
  }
}

TEST(EditExternal, TheDesktopDefaultForTextThroughItsDesktopEntry) {
  StandIns s;
  ScopedEnv env;
  s.use(env, "/usr/bin:/bin");
  clear_desktop(env);
  env.set("HOME", s.dir() / "home");
  env.set("XDG_CONFIG_HOME", s.dir() / "config");
  env.set("XDG_DATA_HOME", s.dir() / "data");
  env.set("XDG_DATA_DIRS", s.dir() / "system");
  std::string editor = s.add_recorder("texteditor");
  // This mimeapps.list under XDG_CONFIG_HOME makes the desktop entry the text/plain default.
  testing::write_file(s.dir() / "config/mimeapps.list", "[Default Applications]\ntext/plain=tessel-texteditor.desktop\n");
  testing::write_file(s.dir() / "data/applications/tessel-texteditor.desktop",
                      "[Desktop Entry]\nType=Application\nName=Text Editor\nExec=" + editor +
                          " %f\nMimeType=text/plain;\n");
  // Spaces, quotes and "$(x)" in the name check that the file reaches the editor as one untouched
  // argument.
  const std::string file = s.dir() / "notes with 'quotes' $(x).txt";
  testing::write_file(file, "hello");

  ASSERT_TRUE(edit_external(file).ok());
  auto records = s.wait_for("texteditor");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].args, (std::vector<std::string>{file}));
}

TEST(EditExternal, FallsBackToAKnownEditorThenToATerminal) {
  StandIns s;
  ScopedEnv env;
  s.use(env);
  clear_desktop(env);
  const std::string file = s.dir() / "a file.txt";

  // Nothing usable is on the path yet, so all three ways fail.
  auto none = edit_external(file);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "program not found");

  // A terminal but no editor in it.
  s.add_recorder("xterm", "[ \"$1\" = -e ] && shift && exec \"$@\"");
  none = edit_external(file);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "program not found");

  s.add_recorder("nano");
  ASSERT_TRUE(edit_external(file).ok());
  auto nano = s.wait_for("nano");
  ASSERT_EQ(nano.size(), 1u);
  EXPECT_EQ(nano[0].args, (std::vector<std::string>{file}));
  // xterm receives the full path that was found for nano.
  EXPECT_EQ(s.records_of("xterm").at(0).args, (std::vector<std::string>{"-e", s.bin() + "/nano", file}));

  // $EDITOR may carry options; the file stays one argument.
  env.set("EDITOR", s.add_recorder("myed") + " --wait");
  ASSERT_TRUE(edit_external(file).ok());
  auto myed = s.wait_for("myed");
  ASSERT_EQ(myed.size(), 1u);
  EXPECT_EQ(myed[0].args, (std::vector<std::string>{"--wait", file}));

  // A known graphical editor is tried before the terminal route, so it wins even with EDITOR set.
  s.add_recorder("mousepad");
  ASSERT_TRUE(edit_external(file).ok());
  auto mousepad = s.wait_for("mousepad");
  ASSERT_EQ(mousepad.size(), 1u);
  EXPECT_EQ(mousepad[0].args, (std::vector<std::string>{file}));
}

}  // namespace
}  // namespace tessel
