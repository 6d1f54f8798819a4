// Places from a fixture home folder and user-dirs.dirs.
#include "core/places/places.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support/temp_dir.h"

namespace tessel {
namespace {

using testing::make_dir;
using testing::TempDir;
using testing::write_file;

// One line per place, so the whole list, order included, compares in one check.
std::vector<std::string> describe(const std::vector<Place>& places) {
  std::vector<std::string> out;
  for (const auto& p : places) out.push_back(p.id + " | " + p.label + " | " + p.path);
  return out;
}

TEST(Places, FollowUserDirsAndLeaveOutMissingFolders) {
  TempDir t;
  const std::string home = t / "home";
  // Music is named in the file but never created, so it must be left out.
  for (auto f : {"Bureau", "Docs \"quoted\"", "Downloads", "Pictures", "Videos"}) make_dir(home + "/" + f);
  make_dir(t / "elsewhere/pics");
  // Pictures points at a link to a folder outside home. The link is followed for the check, but
  // the listed path is the link itself.
  std::filesystem::create_symlink(t / "elsewhere/pics", home + "/Pictures link");
  // The documents value escapes its quotes with backslashes, and the expected path has them
  // unescaped. Videos is given as an absolute path.
  write_file(t / "config/user-dirs.dirs",
             "# written by xdg-user-dirs-update\n"
             "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
             "XDG_DOCUMENTS_DIR=\"$HOME/Docs \\\"quoted\\\"\"\n"
             "XDG_PICTURES_DIR=\"$HOME/Pictures link\"\n"
             "XDG_MUSIC_DIR=\"$HOME/Music\"\n"  // deleted
             "XDG_VIDEOS_DIR=\"" + home + "/Videos\"\n");
  // The config folder is where user-dirs.dirs is looked up.
  auto places = list_places({home, t / "config"});
  EXPECT_EQ(describe(places), (std::vector<std::string>{
                                  "home | Home | " + home,
                                  "desktop | Desktop | " + home + "/Bureau",
                                  "documents | Documents | " + home + "/Docs \"quoted\"",
                                  "downloads | Downloads | " + home + "/Downloads",  // not in the file: the usual folder
                                  "pictures | Pictures | " + home + "/Pictures link",
                                  "videos | Videos | " + home + "/Videos",
                              }));
}

TEST(Places, WithoutUserDirsTheUsualFoldersAndAFolderSetToHomeIsDisabled) {
  TempDir t;
  const std::string home = t / "home";
  for (auto f : {"Desktop", "Documents", "Music"}) make_dir(home + "/" + f);
  // With no user-dirs.dirs, the usual folder names under home are used, each kept only if it
  // exists. Downloads, Pictures and Videos are therefore absent.
  auto places = list_places({home, t / "no-config"});
  EXPECT_EQ(describe(places), (std::vector<std::string>{"home | Home | " + home, "desktop | Desktop | " + home + "/Desktop",
                                                        "documents | Documents | " + home + "/Documents",
                                                        "music | Music | " + home + "/Music"}));

  // A value that is no usable path counts as unset: the usual folder.
  write_file(t / "config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_MUSIC_DIR=\"relative/Tunes\"\n");
  // Desktop set to home itself drops Desktop, even though home/Desktop exists. The relative Music
  // value falls back to the usual home/Music.
  places = list_places({home, t / "config"});
  EXPECT_EQ(describe(places), (std::vector<std::string>{"home | Home | " + home, "documents | Documents | " + home + "/Documents",
                                                        "music | Music | " + home + "/Music"}));
}

TEST(Places, NoHomeNoPlaces) {
  // An empty home and a home that does not exist both give no places, not even Home.
  EXPECT_TRUE(list_places({"", ""}).empty());
  TempDir t;
  EXPECT_TRUE(list_places({t / "gone", t / "gone/.config"}).empty());
}

}  // namespace
}  // namespace tessel
