#pragma once

namespace vornix {

// The DFU 1.1 name of a state code for protocol traces; nullptr for codes above 10.
const char* dfu_state_name(int state);

// The words the DfuSe leave check uses for a state code; "Unknown State" when it has none.
const char* dfu_state_label(int state);

// The description of a DFU status code; "INVALID" above 15.
const char* dfu_status_text(int status);

}  // namespace vornix
