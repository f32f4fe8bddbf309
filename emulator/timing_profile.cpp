#include "timing_profile.h"

#include "option_list.h"

namespace emulator {

using std::chrono::microseconds;
using std::chrono::milliseconds;

timing_profile timing_named(const std::string& name)
{
    timing_profile profile;
    profile.name = name;
    if (name == "zero")
        return profile;
    if (name != "realistic" && name != "rom")
        throw description_error("unknown timing profile \"" + name + "\" (profiles: zero, realistic, rom)");
    // Flash of this family erases a 2 KiB page in 20 to 40 ms and programs a half-word
    // in about 52 us; the ROM loader reports 100 ms for a mass erase that takes longer.
    profile.set_address_poll = milliseconds(1);
    profile.erase_poll = milliseconds(30);
    profile.erase_busy = milliseconds(30);
    profile.mass_erase_poll = milliseconds(100);
    profile.mass_erase_busy = milliseconds(800);
    profile.program_per_halfword = microseconds(52);
    profile.unprotect_busy = milliseconds(800);
    profile.manifest_poll = milliseconds(10);
    profile.block_busy = milliseconds(20);
    profile.self_detach = milliseconds(10);
    profile.reenumerate = milliseconds(300);
    if (name == "rom") {
        // The ROM loader asks for 100 ms after a page erase and 104 ms after a 2 KiB
        // write, while the flash is done after its own times above.
        profile.erase_poll = milliseconds(100);
        profile.write_poll = milliseconds(104);
    }
    return profile;
}

}  // namespace emulator
