#include "status_line.h"

#include "diagnostics.h"
#include "dfu_names.h"
#include "output.h"

#include <cstdio>

namespace vornix {

const char* printable_state_name(int state)
{
    const char* name = dfu_state_name(state);
    return name != nullptr ? name : "UNKNOWN";
}

std::string status_line_text(const dfu_status& status)
{
    // Room for the longest state name and status text.
    char line[160];
    std::snprintf(line, sizeof line, "DFU state(%u) = %s, status(%u) = %s", status.bState,
                  printable_state_name(status.bState), status.bStatus, dfu_status_text(status.bStatus));
    return line;
}

void note_error_status(const dfu_status& status)
{
    if (status.bStatus != dfu_status_ok)
        note_part_status(dfu_status_text(status.bStatus));
}

void print_status_line(const dfu_status& status, engine_output_stream stream)
{
    const std::string line = status_line_text(status) + "\n";
    write_output(stream, line.data(), line.size());
}

}  // namespace vornix
