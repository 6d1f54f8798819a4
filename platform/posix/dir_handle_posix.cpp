// The one folder handle on POSIX. A folder is opened with openat relative to
// its parent; it is listed with getdents64 in large blocks (no DIR stream,
// whose opening costs two fcntl calls per folder, and a fourth of the
// listing calls), and readdir's d_type gives each child's kind, so a walk
// reads attributes only of the entries it reports.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dir_handle.h"
#include "platform/posix/listing_posix.h"
#include "platform/posix/read_file_posix.h"

namespace tessel::platform {

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool is_dot_or_dot_dot(const char* s) { return s[0] == '.' && (s[1] == 0 || (s[1] == '.' && s[2] == 0)); }

}  // namespace

// A descriptor just opened, or -1 with errno set. Every open asks for
// O_DIRECTORY: what opened is a folder.
SysResult<std::unique_ptr<DirHandle>> DirHandle::wrap(intptr_t handle) {
  int fd = static_cast<int>(handle);
  if (fd < 0) return fail(error_from_code(errno));
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return fail(error_from_code(err));
  }
  return std::unique_ptr<DirHandle>(new DirHandle(fd, st.st_dev, st.st_ino));
}

namespace {

// Opens the folder `name` relative to `dirfd` (or AT_FDCWD). A folder the
// user may enter but not read (a drop box: write and search bits only)
// still opens, as a handle that names its children without listing them:
// a job can write into it as it could by path, and its listing fails with
// the refusal.
struct Opened {
  int fd;
  bool unreadable;
};

Opened open_folder_at(int dirfd, const char* name, int extra) {
  int fd = ::openat(dirfd, name, kDirFlags | extra);
  if (fd >= 0 || errno != EACCES) return {fd, false};
  int named = ::openat(dirfd, name, O_PATH | O_DIRECTORY | O_CLOEXEC | extra);
  if (named < 0) {
    errno = EACCES;
    return {-1, false};
  }
  return {named, true};
}

}  // namespace

SysResult<std::unique_ptr<DirHandle>> DirHandle::open_at(intptr_t parent, const char* name, FollowLinks follow) {
  Opened opened = open_folder_at(static_cast<int>(parent), name, follow == FollowLinks::No ? O_NOFOLLOW : 0);
  auto dir = wrap(opened.fd);
  if (dir && opened.unreadable) {
    (*dir)->listing_done_ = true;
    (*dir)->listing_error_ = EACCES;
  }
  return dir;
}

SysResult<std::unique_ptr<DirHandle>> DirHandle::open(const std::string& path, FollowLinks follow) {
  if (path.empty()) return fail(error_from_code(ENOENT));
  return open_at(AT_FDCWD, path.c_str(), follow);
}

SysResult<std::unique_ptr<DirHandle>> DirHandle::open_child(const DirHandle& parent, const std::string& name) {
  return open_at(dir_fd(parent), name.c_str(), FollowLinks::No);
}

SysResult<std::unique_ptr<DirHandle>> DirHandle::open_parent(const DirHandle& child) {
  return open_at(dir_fd(child), "..", FollowLinks::Yes);
}

DirHandle::~DirHandle() { ::close(static_cast<int>(handle_)); }

std::optional<ChildItem> DirHandle::next() {
  for (;;) {
    while (block_pos_ < block_filled_) {
      const auto* d = reinterpret_cast<const struct dirent64*>(block_.get() + block_pos_);
      block_pos_ += d->d_reclen;
      if (is_dot_or_dot_dot(d->d_name)) continue;
      return ChildItem{std::string(d->d_name), kind_of_dirent(d->d_type)};
    }
    // The end, or a listing that failed: the rest is skipped. The block is
    // made on first use, not zeroed (the system fills it), and dropped at
    // the end.
    if (listing_done_) return std::nullopt;
    if (!block_) block_.reset(new char[kListingBlock]);
    ssize_t got = getdents64(dir_fd(*this), block_.get(), kListingBlock);
    block_pos_ = 0;
    block_filled_ = got > 0 ? static_cast<size_t>(got) : 0;
    if (got > 0) continue;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) listing_error_ = errno;
    listing_done_ = true;
    block_.reset();
  }
}

std::optional<SysError> DirHandle::listing_error() const {
  if (listing_error_ == 0) return std::nullopt;
  return error_from_code(listing_error_);
}

bool DirHandle::read_names(const std::function<void(std::string_view)>& visit) {
  // Names of a block already handed out by next() come first.
  while (block_pos_ < block_filled_) {
    const auto* d = reinterpret_cast<const struct dirent64*>(block_.get() + block_pos_);
    block_pos_ += d->d_reclen;
    if (!is_dot_or_dot_dot(d->d_name)) visit(std::string_view(d->d_name));
  }
  if (listing_done_) return listing_error_ == 0;
  listing_done_ = true;
  block_.reset();
  std::vector<char> block;
  bool whole = read_listing(dir_fd(*this), block, [&visit](std::string_view name, unsigned char) { visit(name); });
  if (!whole) listing_error_ = errno;
  return whole;
}

bool DirHandle::read_children(ChildList& out) {
  while (block_pos_ < block_filled_) {
    const auto* d = reinterpret_cast<const struct dirent64*>(block_.get() + block_pos_);
    block_pos_ += d->d_reclen;
    if (!is_dot_or_dot_dot(d->d_name)) out.add(d->d_name, kind_of_dirent(d->d_type));
  }
  if (listing_done_) return listing_error_ == 0;
  listing_done_ = true;
  block_.reset();
  bool whole = read_listing(dir_fd(*this), out.block_, [&out](std::string_view name, unsigned char d_type) {
    out.add(name, kind_of_dirent(d_type));
  });
  if (!whole) listing_error_ = errno;
  return whole;
}

SysResult<NodeInfo> DirHandle::child_info(const std::string& name, FollowLinks follow) const {
  return statx_at(dir_fd(*this), name.c_str(), follow);
}

SysResult<NodeInfo> DirHandle::child_brief_info(const std::string& name, FollowLinks follow) const {
  struct stat st;
  int flags = follow == FollowLinks::No ? AT_SYMLINK_NOFOLLOW : 0;
  if (fstatat(dir_fd(*this), name.c_str(), &st, flags | AT_NO_AUTOMOUNT) != 0) return fail(error_from_code(errno));
  NodeInfo info;
  info.type = node_type_of_mode(st.st_mode);
  info.size = static_cast<uint64_t>(st.st_size);
  info.modified = FileTime{st.st_mtim.tv_sec, st.st_mtim.tv_nsec, true};
  info.readonly = (st.st_mode & S_IWUSR) == 0;
  info.device = st.st_dev;
  return info;
}

SysResult<NodeInfo> DirHandle::child_entry_info(const char* name, FollowLinks follow) const {
  return statx_at(dir_fd(*this), name, follow, kEntryFacts, AT_STATX_DONT_SYNC);
}

SysResult<ChildSize> DirHandle::child_size(const char* name) const {
  struct statx st;
  if (statx(dir_fd(*this), name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_SIZE,
            &st) != 0) {
    return fail(error_from_code(errno));
  }
  ChildSize out;
  out.type = node_type_of_mode(st.stx_mode);
  out.size = st.stx_size;
  return out;
}

bool DirHandle::on_pseudo_filesystem() const { return handle_on_pseudo_filesystem(dir_fd(*this)); }

}  // namespace tessel::platform
