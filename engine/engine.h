#pragma once

// The engine's public face. One run at a time per process: an entry made while
// another runs is refused with status 70.

// Runs the engine on a command line; argv[0] is the command name. A path, when given,
// is the file to download and takes the place of the argument of -D.
int dfumain_with_file(int argc, char** argv, const char* path);

int dfumain(int argc, char** argv);
