// Writes whole lines to a stream from any thread, one at a time.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <string_view>

namespace tessel {

class LineWriter {
 public:
  explicit LineWriter(std::FILE* out) : out_(out) {}
  void write(std::string_view line) { write_parts({line}); }
  // Writes `parts` one after another as one line, so that a large answer is
  // framed without being copied into a new string first.
  void write_parts(std::initializer_list<std::string_view> parts) {
    std::lock_guard lock(mutex_);
    for (std::string_view part : parts) std::fwrite(part.data(), 1, part.size(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
  }

 private:
  std::mutex mutex_;
  std::FILE* out_;
};

}  // namespace tessel
