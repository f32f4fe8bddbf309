/*
 * Holds the single process_context and hands out references to it.
 */
#include "process_context.h"

namespace vornix {

namespace {

process_context the_process;

}  // namespace

process_context& this_process()
{
    return the_process;
}

}  // namespace vornix
