/*
 * Builds a folder tree of any depth by working only through open folder handles (mkdirat/openat),
 * so no call ever takes a full path longer than the system limit, and tallies what it made. At
 * each level the parent handle is closed once the next folder is open, so at most two handles are
 * held at a time. Removal is left to the platform's tree removal, and its result is ignored.
 */
#include "test_support/deep_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/file_ops.h"

namespace tessel::testing {

namespace {

void file_at(int dir, const char* name, size_t size) {
  int fd = openat(dir, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("can't make a file of the deep tree");
  std::string bytes(size, 'x');
  // A short write counts as failure, and the handle is closed before the throw.
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    close(fd);
    throw std::runtime_error("can't write a file of the deep tree");
  }
  close(fd);
}

// Fails if `name` already exists. The caller owns the returned handle and must close it.
int folder_at(int dir, const std::string& name) {
  if (mkdirat(dir, name.c_str(), 0755) != 0) throw std::runtime_error("can't make a folder of the deep tree");
  int fd = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("can't open a folder of the deep tree");
  return fd;
}

}  // namespace

DeepTree make_deep_tree(const std::string& root, int levels, size_t name_length) {
  DeepTree tree;
  const std::string name(name_length, 'd');
  int dir = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) throw std::runtime_error("can't open the deep tree's root");
  size_t depth_length = root.size();
  for (int level = 0; level < levels; ++level) {
    file_at(dir, "f1", 1);
    file_at(dir, "f2", 2);
    file_at(dir, "f3", 3);
    int side = folder_at(dir, "side");
    file_at(side, "s", 5);
    close(side);
    // Each level adds 11 bytes and 4 files (f1, f2, f3 and side/s), plus 2 folders: side and the
    // next level.
    tree.bytes += 1 + 2 + 3 + 5;
    tree.files += 4;
    tree.dirs += 2;
    int next = folder_at(dir, name);
    close(dir);
    dir = next;
    // For example, root "/tmp/x" (6 characters) with two levels of 3-letter names gives 6 + 4 + 4
    // = 14.
    depth_length += 1 + name.size();
  }
  close(dir);
  tree.deepest_path = depth_length + 1 + std::string("f1").size();
  return tree;
}

void remove_deep_tree(const std::string& root) { (void)platform::remove_tree(root); }

}  // namespace tessel::testing
