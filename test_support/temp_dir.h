// Test helpers: a temporary folder that is removed afterwards, small file
// makers, and running the tessel executable as a child process.
#pragma once

#include <string>
#include <vector>

namespace tessel::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() joined with a relative path.
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

// Creates a file (and its parent folders) with the given content.
void write_file(const std::string& path, const std::string& content);
void make_dir(const std::string& path);
// The whole content of a file ("" when it cannot be read).
std::string read_all(const std::string& path);

struct ProcessResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs `argv` with `input` on its standard input and waits for it.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input = "");

// The lines of `text`, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

// The path of the built tessel executable.
std::string tessel_bin();

}  // namespace tessel::testing
