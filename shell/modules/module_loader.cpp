/*
 * Runs the desktop or serve front door from a shared module whose bytes lie in the executable
 * between a begin and an end symbol. run_module loads those bytes, looks up the module's entry by
 * name and calls it with the whole command line. A failure at either step prints the cause and
 * returns 1 instead.
 */
#include "shell/modules/module_loader.h"

#include <cstdio>
#include <string>

#include "platform/embedded_module.h"

// The modules' bytes, placed in the executable by desktop_module.S and
// serve_module.S.
extern "C" const char tessel_desktop_module[];
extern "C" const char tessel_desktop_module_end[];
extern "C" const char tessel_serve_module[];
extern "C" const char tessel_serve_module_end[];

namespace tessel {

namespace {

int fail_with(const std::string& cause) {
  std::fprintf(stderr, "error while running Tessel\n%s\n", cause.c_str());
  return 1;
}

// The entry's return value is passed back unchanged, so main returns it as the exit status.
int run_module(const char* name, const char* begin, const char* end, const char* entry_name, int argc, char** argv) {
  auto module = platform::load_embedded_module(name, begin, end);
  if (!module) return fail_with(module.error());
  using Entry = int (*)(int, char**);
  auto entry = reinterpret_cast<Entry>(platform::module_symbol(*module, entry_name));
  if (!entry) return fail_with(std::string("the module ") + name + " has no entry");
  return entry(argc, argv);
}

}  // namespace

int run_desktop_module(int argc, char** argv) {
  return run_module("tessel-desktop", tessel_desktop_module, tessel_desktop_module_end, "tessel_desktop_main", argc,
                    argv);
}

int run_serve_module(int argc, char** argv) {
  return run_module("tessel-serve", tessel_serve_module, tessel_serve_module_end, "tessel_serve_main", argc, argv);
}

}  // namespace tessel
