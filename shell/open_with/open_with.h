// `tessel open-with PATH`: the "Open with" chooser. A small window program of
// its own, started detached by the open_with command: it shows GTK's
// application chooser for the file's content type and starts the program
// the user picks with the file. It answers nobody; its exit status is 0 when
// a program was started or the user cancelled, 1 otherwise.
#pragma once

namespace tessel {

// argv: the program, "open-with", PATH.
int run_open_with(int argc, char** argv);

}  // namespace tessel
