// Test helpers for launching: stand-in programs on a temp PATH that record
// their arguments, working folder and process id, and a scoped environment.
// Header-only; included by tests alone.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support/temp_dir.h"

namespace tessel::testing {

// Sets environment variables for its lifetime, then restores them.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (auto& [name, old] : saved_) {
      if (old) {
        setenv(name.c_str(), old->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  void set(const std::string& name, const std::string& value) {
    remember(name);
    setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    remember(name);
    unsetenv(name.c_str());
  }

 private:
  void remember(const std::string& name) {
    if (saved_.count(name)) return;
    const char* v = std::getenv(name.c_str());
    saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

// One start of a stand-in program.
struct Record {
  std::string cwd;
  long pid = 0;
  std::vector<std::string> args;
};

class StandIns {
 public:
  StandIns() {
    make_dir(bin());
    make_dir(records());
  }
  std::string bin() const { return dir_ / "bin"; }
  std::string records() const { return dir_ / "records"; }
  const TempDir& dir() const { return dir_; }

  // A program named `name` that records its start into records(), then
  // runs `tail` (shell text).
  std::string add_recorder(const std::string& name, const std::string& tail = "") {
    return add_script(name,
                      "rec=\"$TESSEL_RECORDS/${0##*/}.$$\"\n"
                      "{ printf '%s\\0' \"$(pwd -P)\" \"$$\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$rec\"\n"
                      ": > \"$rec.done\"\n" +
                          tail + "\n");
  }

  std::string add_script(const std::string& name, const std::string& body) {
    std::string path = bin() + "/" + name;
    write_file(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
  }

  // The records of `name` so far.
  std::vector<Record> records_of(const std::string& name) const {
    std::vector<Record> out;
    for (const auto& e : std::filesystem::directory_iterator(records())) {
      std::string file = e.path().filename().string();
      const std::string suffix = ".done";
      if (file.rfind(name + ".", 0) != 0 || file.size() < suffix.size() ||
          file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
        continue;
      }
      if (file.find('.', name.size() + 1) != file.size() - suffix.size()) continue;
      std::ifstream f(records() + "/" + file.substr(0, file.size() - suffix.size()), std::ios::binary);
      std::vector<std::string> fields;
      for (std::string field; std::getline(f, field, '\0');) fields.push_back(field);
      if (fields.size() < 2) continue;
      Record r;
      r.cwd = fields[0];
      r.pid = std::stol(fields[1]);
      r.args.assign(fields.begin() + 2, fields.end());
      out.push_back(std::move(r));
    }
    return out;
  }

  // Waits up to ten seconds for `count` records of `name`.
  std::vector<Record> wait_for(const std::string& name, size_t count = 1) const {
    for (int i = 0; i < 1000; ++i) {
      auto found = records_of(name);
      if (found.size() >= count) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no start of " << name << " was recorded";
    return records_of(name);
  }

  // Sets PATH to bin() alone (plus `more`), and TESSEL_RECORDS.
  void use(ScopedEnv& env, const std::string& more = "") const {
    env.set("PATH", more.empty() ? bin() : bin() + ":" + more);
    env.set("TESSEL_RECORDS", records());
  }

 private:
  TempDir dir_;
};

// Fields of /proc/PID/stat after the command name: state, ppid, pgrp, session.
struct ProcStat {
  char state = '?';
  long ppid = 0;
  long session = 0;
};

inline std::optional<ProcStat> proc_stat(long pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(text.substr(close + 2));
  ProcStat s;
  long pgrp = 0;
  rest >> s.state >> s.ppid >> pgrp >> s.session;
  return s;
}

// The zombie children of `parent`.
inline std::vector<long> zombie_children(long parent) {
  std::vector<long> out;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    auto s = proc_stat(std::stol(name));
    if (s && s->ppid == parent && s->state == 'Z') out.push_back(std::stol(name));
  }
  return out;
}

}  // namespace tessel::testing
