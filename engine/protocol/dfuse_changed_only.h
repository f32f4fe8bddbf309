#pragma once

#include "dfu_interface.h"
#include "dfuse_backup.h"
#include "download_plan.h"
#include "operation_result.h"
#include "run_context.h"

#include <span>

namespace vornix {

// Downloads a raw image (request: the run's, with its read-back) erasing and programming
// only the layout pages whose bytes differ from what a full update would leave there.
// Every check of the whole request comes first. A part without the success flag, whose
// last update may have stopped part-way, or one that refuses to read, gets the full
// update instead; so does a part whose read-back of the rewritten pages fails, once,
// and only a failure of that full update is the run's failure (status 74). With a
// backup, its read of the whole flash is the comparison's, and it is saved before the
// first erase, or not at all when the run would leave the flash as it is.
operation_result run_changed_only_download(run_context& run, std::span<dfu_interface> interfaces, int transfer_size,
                                           write_request request, flash_backup* backup = nullptr);

}  // namespace vornix
