#include "process_context.h"

namespace {

process_context the_process;

}  // namespace

process_context& this_process()
{
    return the_process;
}
