#pragma once

// The DfuSe modes table: the target string's modes and modifiers on the emulated
// TessaroStation boot loader holding an earlier firmware, with the status each run ends
// with. The real binary goes through it, and the engine's entry in process through its
// failing rows. One test file a binary includes it.

#include "scratch_folder.h"
#include "test_files.h"

#include <ostream>
#include <string>
#include <vector>

inline const std::vector<std::string> instrument = {"-a", "0", "-d", "0483:df11"};

inline std::vector<std::string> with_instrument(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), instrument.begin(), instrument.end());
    return arguments;
}

struct mode_case {
    const char* title;
    std::string device;  // added to the boot loader's description
    std::vector<std::string> arguments;
    int status;
    std::string out;  // must appear in standard output
    std::string err;  // must appear in standard error
    bool flash_erased;
    bool present_after;
};

inline void PrintTo(const mode_case& given, std::ostream* out)
{
    *out << given.title;
}

// The case's arguments for the instrument. IMAGE in them stands for a raw image of 3000
// bytes, CONTAINER for a DfuSe file; both are written into files.
inline std::vector<std::string> arguments_with_files(const mode_case& given, const scratch_folder& files)
{
    std::vector<std::string> arguments = with_instrument(given.arguments);
    for (std::string& argument : arguments)
        if (argument == "IMAGE")
            argument = files.write("image.bin", pattern(3000));
        else if (argument == "CONTAINER")
            argument = files.write("image.dfu", with_suffix(pattern(400), 0x0483, 0xDF11, 0x011A));
    return arguments;
}

inline std::vector<mode_case> dfuse_mode_cases()
{
    return {
        mode_case{"MassEraseNeedsForce", "", {"-s", "0x08000000:mass-erase"}, 64, "",
                  "The mass erase command can only be used with force\n", false, true},
        mode_case{"MassEraseInCommandMode", "", {"-s", "0x08000000:mass-erase:force"}, 0,
                  "Performing mass erase, this can take a moment\nDfuSe command mode\n", "", true, true},
        mode_case{"CommandModeDoesNothingElse", "", {"-s", "0x08000000"}, 0, "DfuSe command mode\n", "", false, true},
        mode_case{"ReadUnprotectNeedsForce", ",protected", {"-s", ":unprotect"}, 64, "",
                  "The read unprotect command will erase the flash memoryand can only be used with force\n\n", false,
                  true},
        // The part wipes itself and comes back unprotected.
        mode_case{"ReadUnprotectWipesThePart", ",protected", {"-s", ":unprotect:force"}, 0,
                  "Device disconnects, erases flash and resets now\n", "", true, true},
        // The part would wipe itself and reset without the file: refused before the
        // device is asked anything.
        mode_case{"ReadUnprotectWithAnImageIsRefused", "", {"-s", "0x08000000:unprotect:force", "-D", "IMAGE"}, 64, "",
                  "The read unprotect command erases the whole flash and cannot be used with a file to download\n",
                  false, true},
        mode_case{"ReadUnprotectWithADfuseFileIsRefused", "", {"-s", ":unprotect:force", "-D", "CONTAINER"}, 64, "",
                  "The read unprotect command erases the whole flash and cannot be used with a file to download\n",
                  false, true},
        // The reverse order could not erase the flag page after the mass erase: refused
        // before the mass erase wipes the firmware.
        mode_case{"ReverseEraseWithMassEraseIsRefusedBeforeErasing", "",
                  {"-s", "0x08000000:reverse-erase:mass-erase:force", "-D", "IMAGE"}, 64, "",
                  "The reverse erase order erases the flag page at 0x0807c000, which a mass erase does not allow\n",
                  false, true},
        // The earlier firmware has no success flag: its pages cannot be trusted.
        mode_case{"ChangedOnlyWithoutAFlagUpdatesInFull", "", {"-s", "0x08000000:changed-only", "-D", "IMAGE"}, 0,
                  "No success flag at 0x0807c000: the last update did not finish, updating in full\n", "", false, true},
        mode_case{"ChangedOnlyWithMassEraseIsRefusedBeforeErasing", "",
                  {"-s", "0x08000000:mass-erase:force:changed-only", "-D", "IMAGE"}, 64, "",
                  "The changed-only modifier cannot be used with a mass erase\n", false, true},
        mode_case{"ADfuseFileIsNoRawImage", "", {"-s", "0x08000000", "-D", "CONTAINER"}, 64, "",
                  "This is a DfuSe file, not meant for raw download\n", false, true},
        mode_case{"ARawImageNeedsAnAddress", "", {"-D", "IMAGE"}, 64, "",
                  "Only DfuSe file version 1.1a is supported\n"
                  "(for raw binary download, use the --dfuse-address option)\n",
                  false, true},
        mode_case{"LeaveAfterTheDownload", "", {"-s", "0x08000000:leave", "-D", "IMAGE"}, 0,
                  "Submitting leave request...\n", "", false, false},
        // The image is in place, but the part did not leave as the request asked.
        mode_case{"LeaveAfterTheDownloadToAPartThatStays", ",after-leave=idle", {"-s", "0x08000000:leave", "-D", "IMAGE"},
                  1, "Submitting leave request...\n", "Error: DFU state is DFU Idle (expected Manifest)\n", false, true},
        // The instrument answers dfuMANIFEST and leaves the bus: the restart worked.
        mode_case{"LeaveModeOnTheInstrument", "", {"-L"}, 0, "Submitting leave request...\n", "", false, false}};
}
