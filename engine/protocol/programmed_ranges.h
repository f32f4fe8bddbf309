#pragma once

#include <cstdint>

// The regions this run has programmed, by alternate setting. A page that holds any of
// them is never erased again in the same run; the engine entry forgets them.

void remember_programmed(int alt_setting, std::uint32_t address, std::uint32_t size);

// True when this run has programmed a byte of [first, last] in the alternate setting.
bool programmed_in_run(int alt_setting, std::uint32_t first, std::uint32_t last);

void forget_programmed();
