#include "core/compare/compare_dirs.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "core/entries/entry.h"
#include "core/paths/path_text.h"
#include "core/text/utf8.h"
#include "platform/dir_handle.h"
#include "platform/read_file.h"

namespace tessel {

using platform::FollowLinks;
using platform::NodeType;

namespace {

// Sorts `index` by path. Paths are unique unless a name was repaired (made
// valid UTF-8); only then is the sort stable, so that of two equal paths the
// first walked is kept, as the stable sort's buffer of half the index is
// otherwise not worth its cost.
void sort_index(CompareIndex& index, bool repaired) {
  auto by_rel = [](const IndexEntry& a, const IndexEntry& b) { return a.rel < b.rel; };
  if (!repaired) {
    std::sort(index.begin(), index.end(), by_rel);
    return;
  }
  std::stable_sort(index.begin(), index.end(), by_rel);
  auto dup = std::unique(index.begin(), index.end(),
                         [](const IndexEntry& a, const IndexEntry& b) { return a.rel == b.rel; });
  index.erase(dup, index.end());
}

}  // namespace

CompareIndex build_index(const std::string& root, Recurse recurse) {
  CompareIndex index;
  bool repaired = false;
  const size_t prefix = join_path(root, "").size();
  walk_tree(root, recurse, [&](const WalkItem& item) {
    auto info = item.info(FollowLinks::No);
    if (!info) return Visit::SkipBelow;
    CompareFacts facts;
    facts.is_dir = info->type == NodeType::Folder;
    facts.is_regular = info->type == NodeType::File;
    facts.size = facts.is_dir ? 0 : info->size;
    facts.modified = millis_of(info->modified);
    std::string_view rel = std::string_view(item.path).substr(prefix);
    if (is_valid_utf8(rel)) {
      index.push_back({std::string(rel), facts});
    } else {
      index.push_back({lossy_utf8(rel), facts});
      repaired = true;
    }
    return Visit::Continue;
  });
  // Collected in walk order and sorted once: for tens of thousands of paths
  // this costs a fraction of keeping a sorted tree.
  sort_index(index, repaired);
  return index;
}

bool same_contents(const std::string& left, const std::string& right, platform::Seen seen, ComparePieces& pieces) {
  auto l = platform::ReadFile::open(left, seen);
  if (!l) return false;
  auto r = platform::ReadFile::open(right, seen);
  if (!r) return false;
  return same_contents(*l, *r, pieces);
}

bool same_contents(platform::ReadFile& l, platform::ReadFile& r, ComparePieces& pieces) {
  unsigned char* a = pieces.left.data();
  unsigned char* b = pieces.right.data();
  uint64_t total = 0;
  for (;;) {
    auto got = l.read(a, kComparePiece);
    if (!got) return false;
    if (*got == 0) return true;
    auto other = r.read_full(b, *got);
    if (!other || *other != *got) return false;
    if (std::memcmp(a, b, *got) != 0) return false;
    total += *got;
    // A short read that reaches the length the file had when opened is its
    // end; the zero-byte read that would say so again is spared.
    if (*got < kComparePiece && total >= l.size_at_open()) return true;
  }
}

namespace {

bool same_time(const CompareFacts& l, const CompareFacts& r) {
  const int64_t diff = l.modified - r.modified;
  return diff >= -kTimeTolerance && diff <= kTimeTolerance;
}

// The verdict on two files by their times alone.
const char* time_status(const CompareFacts& l, const CompareFacts& r) {
  const int64_t diff = l.modified - r.modified;
  if (diff > kTimeTolerance) return "left_newer";
  if (diff < -kTimeTolerance) return "right_newer";
  return l.size == r.size ? "same" : "different";
}

// A file pair whose verdict waits for a content comparison.
struct Pending {
  size_t row;
  const CompareFacts* l;
  const CompareFacts* r;
};

// The row of one path; `pending` gets the pairs whose contents decide.
CompareRow row_for(std::string rel, const CompareFacts* l, const CompareFacts* r, ByContent by_content,
                   std::vector<Pending>& pending, size_t index) {
  CompareRow row;
  row.rel = std::move(rel);
  row.is_dir = l != nullptr ? l->is_dir : r->is_dir;
  if (l != nullptr) {
    row.left_size = l->size;
    row.left_modified = l->modified;
  }
  if (r != nullptr) {
    row.right_size = r->size;
    row.right_modified = r->modified;
  }
  if (r == nullptr) {
    row.status = "left_only";
  } else if (l == nullptr) {
    row.status = "right_only";
  } else if (l->is_dir && r->is_dir) {
    row.status = "same";
  } else if (l->is_dir != r->is_dir) {
    row.status = "different";
  } else if (l->size == r->size && !same_time(*l, *r) && by_content == ByContent::Yes) {
    pending.push_back({index, l, r});
  } else {
    row.status = time_status(*l, *r);
  }
  return row;
}

// The folder of the last file opened on one side, kept open: pending pairs
// come in path order, so most files are opened relative to the folder of the
// one before, without resolving the whole path again.
class SideFolder {
 public:
  explicit SideFolder(const std::string& root) : root_(root) {}

  platform::SysResult<platform::ReadFile> open(const std::string& rel, platform::Seen seen) {
    size_t cut = rel.rfind(platform::kSeparator);
    std::string_view folder = cut == std::string::npos ? std::string_view() : std::string_view(rel).substr(0, cut);
    name_.assign(rel, cut == std::string::npos ? 0 : cut + 1);
    if (!dir_ || folder != folder_) {
      folder_ = folder;
      auto dir = platform::DirHandle::open(folder.empty() ? root_ : join_path(root_, folder), FollowLinks::Yes);
      dir_ = dir ? std::move(*dir) : nullptr;
      if (!dir_) return platform::ReadFile::open(join_path(root_, rel), seen);
    }
    return platform::ReadFile::open_child(*dir_, name_, seen);
  }

 private:
  const std::string& root_;
  std::string folder_;
  std::string name_;  // reused from file to file
  std::unique_ptr<platform::DirHandle> dir_;
};

// Settles the pending pairs [begin, end).
void settle(std::vector<CompareRow>& rows, const std::vector<Pending>& pending, size_t begin, size_t end,
            const std::string& left, const std::string& right) {
  ComparePieces pieces;
  SideFolder lf(left), rf(right);
  for (size_t i = begin; i < end; ++i) {
    const Pending& p = pending[i];
    CompareRow& row = rows[p.row];
    auto seen = p.l->is_regular && p.r->is_regular ? platform::Seen::Regular : platform::Seen::Unknown;
    auto l = lf.open(row.rel, seen);
    bool same = false;
    if (l) {
      auto r = rf.open(row.rel, seen);
      same = r && same_contents(*l, *r, pieces);
    }
    row.status = same ? "same" : time_status(*p.l, *p.r);
  }
}

// Runs `a` on a second thread and `b` here; both on this thread when no
// second thread can be had.
template <class A, class B>
void both(A&& a, B&& b) {
  std::thread other;
  try {
    other = std::thread(a);
  } catch (const std::system_error&) {
  }
  b();
  if (other.joinable()) {
    other.join();
  } else {
    a();
  }
}

}  // namespace

std::vector<CompareRow> compare_dirs(const std::string& left, const std::string& right, Recurse recurse,
                                     ByContent by_content) {
  CompareIndex li;
  CompareIndex ri;
  both([&] { li = build_index(left, recurse); }, [&] { ri = build_index(right, recurse); });

  // Both indexes are sorted by the same byte order, so one merge pass gives
  // the sorted union of their paths. The indexes are not needed after it,
  // so each row takes its path from them instead of copying it.
  std::vector<CompareRow> rows;
  std::vector<Pending> pending;
  rows.reserve(std::max(li.size(), ri.size()));
  if (by_content == ByContent::Yes) pending.reserve(std::min(li.size(), ri.size()));
  auto l = li.begin();
  auto r = ri.begin();
  while (l != li.end() || r != ri.end()) {
    if (r == ri.end() || (l != li.end() && l->rel < r->rel)) {
      rows.push_back(row_for(std::move(l->rel), &l->facts, nullptr, by_content, pending, rows.size()));
      ++l;
    } else if (l == li.end() || r->rel < l->rel) {
      rows.push_back(row_for(std::move(r->rel), nullptr, &r->facts, by_content, pending, rows.size()));
      ++r;
    } else {
      rows.push_back(row_for(std::move(l->rel), &l->facts, &r->facts, by_content, pending, rows.size()));
      ++l;
      ++r;
    }
  }

  // Content comparisons read two files each and wait on the disk: two
  // threads take one half each. Halves in path order, rather than every
  // other pair, let each thread open the folders of its own half only.
  const size_t half = pending.size() / 2;
  if (pending.size() < 8) {
    settle(rows, pending, 0, pending.size(), left, right);
  } else {
    both([&] { settle(rows, pending, half, pending.size(), left, right); },
         [&] { settle(rows, pending, 0, half, left, right); });
  }
  return rows;
}

}  // namespace tessel
