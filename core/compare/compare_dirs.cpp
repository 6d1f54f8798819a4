#include "core/compare/compare_dirs.h"

#include <cstring>
#include <thread>

#include "core/entries/entry.h"
#include "core/text/utf8.h"
#include "platform/analysis_fs.h"

namespace tessel {

using platform::FollowLinks;
using platform::NodeType;

CompareIndex build_index(const std::string& root, Recurse recurse) {
  CompareIndex index;
  const size_t prefix = join_path(root, "").size();
  walk_tree(root, recurse, [&](const WalkItem& item) {
    auto info = item.info(FollowLinks::No);
    if (!info) return Visit::SkipBelow;
    CompareFacts facts;
    facts.is_dir = info->type == NodeType::Folder;
    facts.size = facts.is_dir ? 0 : info->size;
    facts.modified = millis_of(info->modified);
    std::string_view rel = std::string_view(item.path).substr(prefix);
    index.emplace_hint(index.end(), is_valid_utf8(rel) ? std::string(rel) : lossy_utf8(rel), facts);
    return Visit::Continue;
  });
  return index;
}

bool same_contents(const std::string& left, const std::string& right) {
  auto l = platform::ReadFile::open(left);
  auto r = platform::ReadFile::open(right);
  if (!l || !r) return false;
  std::vector<unsigned char> a(kComparePiece), b(kComparePiece);
  for (;;) {
    auto got = l->read(a.data(), a.size());
    if (!got) return false;
    if (*got == 0) return true;
    auto other = r->read_full(b.data(), *got);
    if (!other || *other != *got) return false;
    if (std::memcmp(a.data(), b.data(), *got) != 0) return false;
  }
}

namespace {

const char* file_status(const CompareFacts& l, const CompareFacts& r, const std::string& left_path,
                        const std::string& right_path, ByContent by_content) {
  const int64_t diff = l.modified - r.modified;
  const bool same_time = diff >= -kTimeTolerance && diff <= kTimeTolerance;
  if (l.size == r.size) {
    if (same_time) return "same";
    if (by_content == ByContent::Yes && same_contents(left_path, right_path)) return "same";
  }
  if (diff > kTimeTolerance) return "left_newer";
  if (diff < -kTimeTolerance) return "right_newer";
  return "different";
}

CompareRow row_for(const std::string& rel, const CompareFacts* l, const CompareFacts* r, const std::string& left,
                   const std::string& right, ByContent by_content) {
  CompareRow row;
  row.rel = rel;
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
  } else {
    row.status = file_status(*l, *r, join_path(left, rel), join_path(right, rel), by_content);
  }
  return row;
}

}  // namespace

std::vector<CompareRow> compare_dirs(const std::string& left, const std::string& right, Recurse recurse,
                                     ByContent by_content) {
  CompareIndex li;
  CompareIndex ri;
  std::thread other;
  try {
    other = std::thread([&] { li = build_index(left, recurse); });
  } catch (const std::system_error&) {
    // No second thread to be had: one side after the other.
  }
  ri = build_index(right, recurse);
  if (other.joinable()) {
    other.join();
  } else {
    li = build_index(left, recurse);
  }

  // Both indexes are sorted by the same byte order, so one merge pass gives
  // the sorted union of their paths.
  std::vector<CompareRow> rows;
  rows.reserve(std::max(li.size(), ri.size()));
  auto l = li.begin();
  auto r = ri.begin();
  while (l != li.end() || r != ri.end()) {
    if (r == ri.end() || (l != li.end() && l->first < r->first)) {
      rows.push_back(row_for(l->first, &l->second, nullptr, left, right, by_content));
      ++l;
    } else if (l == li.end() || r->first < l->first) {
      rows.push_back(row_for(r->first, nullptr, &r->second, left, right, by_content));
      ++r;
    } else {
      rows.push_back(row_for(l->first, &l->second, &r->second, left, right, by_content));
      ++l;
      ++r;
    }
  }
  return rows;
}

}  // namespace tessel
