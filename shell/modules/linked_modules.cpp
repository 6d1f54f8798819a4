// The front doors of the Windows program. Every library of the Windows
// build is linked statically into the program, the server's with them, so
// `tessel serve` runs its entry directly. The window can't be built for
// Windows yet: a start without a sub-command serves the page instead, for
// a browser.

#include <cstdio>
#include <string>
#include <vector>

#include "shell/modules/module_loader.h"

extern "C" int tessel_serve_main(int argc, char** argv);

namespace tessel {

int run_serve_module(int argc, char** argv) { return tessel_serve_main(argc, argv); }

int run_desktop_module(int argc, char** argv) {
  std::vector<std::string> words{argc > 0 ? argv[0] : "tessel", "serve"};
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  std::vector<char*> pointers;
  for (auto& w : words) pointers.push_back(w.data());
  pointers.push_back(nullptr);
  std::fputs("Tessel's window isn't built for Windows yet; open the address below in a browser.\n", stderr);
  return tessel_serve_main(static_cast<int>(words.size()), pointers.data());
}

}  // namespace tessel
