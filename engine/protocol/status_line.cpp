/*
 * Formats the numeric DFU state and status next to their names as one line and sends it to the
 * stream the caller picks.
 */
#include "status_line.h"

#include "dfu_names.h"
#include "output.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace vornix {

const char* printable_state_name(int state)
{
    const char* name = dfu_state_name(state);
    return name != nullptr ? name : "UNKNOWN";
}

void print_status_line(const dfu_status& status, output_stream stream)
{
    // Room for the longest state name and status text.
    char line[160];
    const int length = std::snprintf(line, sizeof line, "DFU state(%u) = %s, status(%u) = %s\n", status.bState,
                                     printable_state_name(status.bState), status.bStatus,
                                     dfu_status_text(status.bStatus));
    // snprintf returns the untruncated length, so the count is capped at the 159 characters that
    // fit before the terminator.
    write_output(stream, line, std::min(static_cast<std::size_t>(length), sizeof line - 1));
}

}  // namespace vornix
