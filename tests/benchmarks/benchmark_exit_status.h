#pragma once

// Runs the registered Google Benchmark cases with the given command line and returns the
// program's exit status: 1 when a case stopped with an error, 64 for an unknown option,
// else 0. The library's own main ends with 0 whatever a case reported, which would let
// CTest's runs pass over a broken benchmark. Results go to the console only.
int run_benchmarks(int argc, char** argv);
