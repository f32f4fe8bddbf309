#include "run.h"

#include "diagnostics.h"

int run_sequence()
{
    report_error("Device operations are not available yet in this build of vornix");
    return status_software;
}
