#include "status_line.h"

#include "dfu_names.h"
#include "output.h"

const char* printable_state_name(int state)
{
    const char* name = dfu_state_name(state);
    return name != nullptr ? name : "UNKNOWN";
}

void print_status_line(const dfu_status& status)
{
    out_printf("DFU state(%u) = %s, status(%u) = %s\n", status.bState, printable_state_name(status.bState),
               status.bStatus, dfu_status_text(status.bStatus));
}
