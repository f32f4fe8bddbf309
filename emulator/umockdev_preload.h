#pragma once

namespace emulator {

// Re-executes the running program under libumockdev-preload unless it already runs
// under it; sanitizer runtimes are told not to insist on coming first.
void ensure_umockdev_preload(char** argv);

// Makes short sleeps of this thread, and of the threads and processes it starts, as
// short as asked: the preload library yields once per emulated ioctl.
void reduce_timer_slack();

}  // namespace emulator
