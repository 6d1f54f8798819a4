// Attributes, listings and reads on a real Windows file system (under Wine
// in the test suite): the link rule, names the path rules would rewrite,
// long paths, sharing, non-ASCII names.

#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/dir_handle.h"
#include "platform/fs.h"
#include "platform/read_file.h"
#include "platform/win32/fs_win32.h"
#include "platform/win32/win32_fixture.h"

namespace tessel::platform {
namespace {

using win32::testing::make_file;
using win32::testing::make_folder_at;
using win32::testing::WinTempDir;

// Maps each child's name to its kind. Failures are reported through EXPECT, and the caller still
// gets a map, which may be empty.
std::map<std::string, ChildKind> listing(const std::string& folder) {
  auto dir = DirHandle::open(folder, FollowLinks::Yes);
  EXPECT_TRUE(dir) << (dir ? "" : dir.error().text);
  std::map<std::string, ChildKind> out;
  if (!dir) return out;
  while (auto item = (*dir)->next()) out[item->name] = item->kind;
  EXPECT_FALSE((*dir)->listing_error());
  return out;
}

// Makes `link` a junction to the folder `target` (both absolute); false
// where the file system can't hold one.
bool make_junction(const std::string& link, const std::string& target) {
  // A junction is set on an empty folder, so the folder is made first. Any failure returns false,
  // which makes the test skip.
  if (!make_folder_at(link)) return false;
  // BACKUP_SEMANTICS and OPEN_REPARSE_POINT open the folder itself, with write access, for
  // FSCTL_SET_REPARSE_POINT.
  HANDLE h = CreateFileW(win32::file_path(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const std::wstring substitute = L"\\??\\" + win32::to_wide(target);
  const std::wstring print = win32::to_wide(target);
  // A 16-byte header (a DWORD tag, two WORDs, and four WORD offset and length fields) is followed
  // by both names, each with room for a null terminator.
  std::string buffer(sizeof(DWORD) + 2 * sizeof(WORD) + 4 * sizeof(WORD) +
                         (substitute.size() + print.size() + 2) * sizeof(wchar_t),
                     '\0');
  auto* p = reinterpret_cast<unsigned char*>(buffer.data());
  // Writes a 16-bit value low byte first.
  auto put16 = [&](size_t at, size_t v) { p[at] = v & 0xff; p[at + 1] = (v >> 8) & 0xff; };
  // Counts both names with their nulls. For example, a target "C:\t" gives a substitute of 8
  // characters and a print name of 4, so (8 + 4 + 2) * 2 = 28 bytes.
  const size_t path_bytes = (substitute.size() + print.size() + 2) * sizeof(wchar_t);
  *reinterpret_cast<DWORD*>(p) = IO_REPARSE_TAG_MOUNT_POINT;
  // The length covers everything after the first 8 bytes: the four 8-byte offset and length fields
  // plus the names.
  put16(4, 8 + path_bytes);  // data length
  put16(8, 0);               // substitute offset
  put16(10, substitute.size() * sizeof(wchar_t));
  // The print name starts after the substitute and its null.
  put16(12, (substitute.size() + 1) * sizeof(wchar_t));  // print offset
  put16(14, print.size() * sizeof(wchar_t));
  // The names start at byte 16. The null slots stay zero from the buffer's fill.
  std::memcpy(p + 16, substitute.data(), substitute.size() * sizeof(wchar_t));
  std::memcpy(p + 16 + (substitute.size() + 1) * sizeof(wchar_t), print.data(), print.size() * sizeof(wchar_t));
  DWORD got = 0;
  // Sends just the header and the names, which is exactly the buffer's size.
  BOOL ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, p, static_cast<DWORD>(16 + path_bytes), nullptr, 0, &got,
                            nullptr);
  CloseHandle(h);
  return ok != 0;
}

TEST(Win32Fs, AJunctionIsALinkToItsFolderAndAPlainFolderIsNot) {
  WinTempDir t;
  ASSERT_TRUE(make_folder_at(t / "target"));
  ASSERT_TRUE(make_file(t / "target\\inside.txt", "abc"));
  // A drive that can't hold a junction skips the test instead of failing it.
  if (!make_junction(t / "junction", t / "target")) GTEST_SKIP() << "Wine: this prefix's drive can't hold a junction";

  auto own = node_info(t / "junction", FollowLinks::No);
  ASSERT_TRUE(own) << own.error().text;
  EXPECT_EQ(own->type, NodeType::Link);
  auto followed = node_info(t / "junction", FollowLinks::Yes);
  ASSERT_TRUE(followed) << followed.error().text;
  EXPECT_EQ(followed->type, NodeType::Folder);

  auto kinds = listing(t.path());
  EXPECT_EQ(kinds["junction"], ChildKind::Link);
  EXPECT_EQ(kinds["target"], ChildKind::Folder);
  // Opening the folder without following refuses the link; following reaches its files.
  EXPECT_FALSE(DirHandle::open(t / "junction", FollowLinks::No));
  // listing opens with FollowLinks::Yes, so it reaches the target's file through the junction.
  EXPECT_EQ(listing(t / "junction").count("inside.txt"), 1u);
}

TEST(Win32Fs, TheLinkRuleNeedsTheNameSurrogateBit) {
  struct Case {
    DWORD attributes;
    DWORD tag;
    bool link;
  } cases[] = {
      {FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK, true},
      {FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY, IO_REPARSE_TAG_MOUNT_POINT, true},
      {FILE_ATTRIBUTE_REPARSE_POINT, 0x9000001A /* a cloud placeholder */, false},
      {FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_DEDUP, false},
      {FILE_ATTRIBUTE_NORMAL, IO_REPARSE_TAG_SYMLINK, false},  // no reparse attribute: the tag means nothing
  };
  // is_link is checked alone, without a file system. SCOPED_TRACE names the tag of any failing
  // case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(win32::is_link(c.attributes, c.tag), c.link);
  }
}

TEST(Win32Fs, NamesThePathRulesWouldRewriteAreListedAndReadAsTheyAre) {
  WinTempDir t;
  // Trailing dots, trailing spaces and device names such as NUL and con.txt would be rewritten or
  // refused by the usual path rules. The last name is non-ASCII. Each file holds its own name, so
  // its size and contents show that the right file was reached.
  const std::string names[] = {"trailing dot.", "trailing space ", "NUL", "con.txt", "Grüße 日本 😀.txt"};
  for (const auto& n : names) ASSERT_TRUE(make_file(t / n, n)) << n;
  auto kinds = listing(t.path());
  // An equal count means no two names collapsed into one file.
  EXPECT_EQ(kinds.size(), std::size(names));
  for (const auto& n : names) {
    SCOPED_TRACE(n);
    EXPECT_EQ(kinds[n], ChildKind::File);
    auto info = node_info(t / n, FollowLinks::No);
    ASSERT_TRUE(info) << info.error().text;
    EXPECT_EQ(info->type, NodeType::File);
    // The content is the name, so the size is the name's length in UTF-8 bytes.
    EXPECT_EQ(info->size, n.size());
    auto file = ReadFile::open(t / n);
    ASSERT_TRUE(file) << file.error().text;
    std::string bytes(64, '\0');
    auto got = file->read_full(bytes.data(), bytes.size());
    ASSERT_TRUE(got);
    EXPECT_EQ(bytes.substr(0, *got), n);
  }
}

TEST(Win32Fs, ADeviceNameOutsideAFolderIsRefusedAsSpecial) {
  // This path names the device itself, not a file in a folder, so ReadFile::open refuses it with
  // kSpecialFileText.
  auto file = ReadFile::open("\\\\.\\NUL");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().text, kSpecialFileText);
}

TEST(Win32Fs, PathsLongerThanMaxPathWork) {
  WinTempDir t;
  std::string path = t.path();
  const std::string part(50, 'd');
  // Eight parts of 51 characters each add 408 characters, taking the path well past 260.
  for (int i = 0; i < 8; ++i) {
    path += "\\" + part;
    ASSERT_TRUE(make_folder_at(path)) << path.size();
  }
  ASSERT_GT(path.size(), 300u);
  ASSERT_TRUE(make_file(path + "\\deep.txt", "deep"));
  auto info = node_info(path + "\\deep.txt", FollowLinks::No);
  ASSERT_TRUE(info) << info.error().text;
  EXPECT_EQ(info->size, 4u);
  EXPECT_EQ(listing(path).count("deep.txt"), 1u);
  // "/" separators and "." or ".." components are taken as the system would.
  std::string with_dots = path + "\\.\\..\\" + part + "/deep.txt";
  EXPECT_TRUE(node_info(with_dots, FollowLinks::No));
}

TEST(Win32Fs, AFileAnotherProgramHoldsExclusivelyStillHasAttributes) {
  WinTempDir t;
  ASSERT_TRUE(make_file(t / "held.txt", "held"));
  // Share mode 0 allows no other open while this handle is held.
  HANDLE held = CreateFileW(win32::file_path(t / "held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto info = node_info(t / "held.txt", FollowLinks::No);
  auto file = ReadFile::open(t / "held.txt");
  // Both opens happen while the handle is held. It is closed before any ASSERT, so a failed
  // assertion can't leave it open.
  CloseHandle(held);
  ASSERT_TRUE(info) << info.error().text;
  EXPECT_EQ(info->size, 4u);
  ASSERT_FALSE(file);
  // The read open is refused by sharing, unlike the attribute-only open behind node_info.
  EXPECT_EQ(file.error().code, ERROR_SHARING_VIOLATION);
}

TEST(Win32Fs, HiddenSystemAndReadOnlyAttributesAreReported) {
  WinTempDir t;
  ASSERT_TRUE(make_file(t / "a"));
  SetFileAttributesW(win32::file_path(t / "a").c_str(),
                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
  auto info = node_info(t / "a", FollowLinks::No);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->hidden);
  EXPECT_TRUE(info->system);
  EXPECT_TRUE(info->readonly);
  // Resets the attributes, so the test ends with a normal file.
  SetFileAttributesW(win32::file_path(t / "a").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32Fs, ChildrenAreReadRelativeToTheFolderHandle) {
  WinTempDir t;
  ASSERT_TRUE(make_folder_at(t / "sub"));
  ASSERT_TRUE(make_file(t / "sub\\file.bin", std::string(1000, 'x')));
  auto dir = DirHandle::open(t.path(), FollowLinks::Yes);
  ASSERT_TRUE(dir);
  // Opens relative to the parent handle instead of by full path.
  auto sub = DirHandle::open_child(**dir, "sub");
  ASSERT_TRUE(sub) << sub.error().text;
  auto info = (*sub)->child_info("file.bin", FollowLinks::No);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->size, 1000u);
  auto file = ReadFile::open_child(**sub, "file.bin");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size_at_open(), 1000u);
  EXPECT_FALSE((*sub)->child_info("missing", FollowLinks::No));
  EXPECT_EQ((*sub)->child_info("missing", FollowLinks::No).error().kind, ErrorKind::NotFound);
  auto parent = DirHandle::open_parent(**sub);
  ASSERT_TRUE(parent) << parent.error().text;
  // open_parent from sub reaches the same folder as dir. The two are compared by identity, not by
  // path.
  EXPECT_EQ((*parent)->identity(), (*dir)->identity());
  ChildList list;
  ASSERT_TRUE((*sub)->read_children(list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_STREQ(list.name(0), "file.bin");
}

TEST(Win32Fs, AFolderListsEveryChildAcrossManyBlocks) {
  WinTempDir t;
  constexpr int kCount = 3000;  // well past one 64 KiB block of entries
  for (int i = 0; i < kCount; ++i) ASSERT_TRUE(make_file(t / ("file number " + std::to_string(i))));
  EXPECT_EQ(listing(t.path()).size(), static_cast<size_t>(kCount));
}

TEST(Win32Fs, ErrorsHaveTheirKindsAndTheSystemsText) {
  struct Case {
    int code;
    ErrorKind kind;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, ErrorKind::NotFound},
      {ERROR_PATH_NOT_FOUND, ErrorKind::NotFound},
      {ERROR_ACCESS_DENIED, ErrorKind::PermissionDenied},
      {ERROR_FILE_EXISTS, ErrorKind::AlreadyExists},
      {ERROR_ALREADY_EXISTS, ErrorKind::AlreadyExists},
      {ERROR_SHARING_VIOLATION, ErrorKind::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    SysError e = error_from_code(c.code);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.code, c.code);
    // The text must be non-empty and must not end in a line break, which checks the trimming in
    // error_from_code.
    EXPECT_FALSE(e.text.empty());
    EXPECT_NE(e.text.back(), '\n');
  }
}

TEST(Win32Fs, AbsolutePathsAreDriveOrSharePaths) {
  struct Case {
    const char* path;
    bool absolute;
  } cases[] = {{"C:\\", true}, {"c:/x", true}, {"\\\\server\\share", true}, {"C:", false},
               {"C:x", false}, {"\\x", false}, {"x\\y", false},          {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_absolute_path(c.path), c.absolute);
  }
}

TEST(Win32Fs, TheDeviceOfAnItemIsItsVolumesSerialNumber) {
  // Jobs tell drives apart by this number: every item of one volume has it.
  WinTempDir t;
  ASSERT_TRUE(make_file(t / "f.txt", "x"));
  std::wstring wide = win32::to_wide(t.path());
  std::wstring volume(wide.size() + 2, L'\0');
  ASSERT_TRUE(GetVolumePathNameW(wide.c_str(), volume.data(), static_cast<DWORD>(volume.size())));
  DWORD serial = 0;
  ASSERT_TRUE(GetVolumeInformationW(volume.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
  // The folder, a file inside it and the volume's root must all report the volume's serial.
  for (const std::string& path : {t.path(), t / "f.txt", win32::to_utf8(volume.c_str())}) {
    SCOPED_TRACE(path);
    auto info = node_info(path, FollowLinks::Yes);
    ASSERT_TRUE(info) << info.error().text;
    EXPECT_EQ(info->device, serial);
  }
}

}  // namespace
}  // namespace tessel::platform
