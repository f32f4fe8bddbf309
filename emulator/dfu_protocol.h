/*
 * Names the numbers that pass between host and device in DFU class requests, GETSTATUS replies and
 * the functional descriptor, and declares a text form of the states. The values are part of the
 * USB wire format, so changing one would break the exchange with a host.
 */
#pragma once

#include <cstdint>

namespace emulator {

// DFU 1.1 class requests, states and status codes.
inline constexpr uint8_t dfu_detach = 0;
inline constexpr uint8_t dfu_dnload = 1;
inline constexpr uint8_t dfu_upload = 2;
inline constexpr uint8_t dfu_getstatus = 3;
inline constexpr uint8_t dfu_clrstatus = 4;
inline constexpr uint8_t dfu_getstate = 5;
inline constexpr uint8_t dfu_abort = 6;

inline constexpr uint8_t state_app_idle = 0;
inline constexpr uint8_t state_app_detach = 1;
inline constexpr uint8_t state_idle = 2;
inline constexpr uint8_t state_dnload_sync = 3;
inline constexpr uint8_t state_dnbusy = 4;
inline constexpr uint8_t state_dnload_idle = 5;
inline constexpr uint8_t state_manifest_sync = 6;
inline constexpr uint8_t state_manifest = 7;
inline constexpr uint8_t state_manifest_wait_reset = 8;
inline constexpr uint8_t state_upload_idle = 9;
inline constexpr uint8_t state_error = 10;

// Not the full set of the standard's codes, and not in numeric order.
inline constexpr uint8_t status_ok = 0;
inline constexpr uint8_t status_target = 1;
inline constexpr uint8_t status_address = 8;
inline constexpr uint8_t status_check_erased = 5;
inline constexpr uint8_t status_vendor = 11;
inline constexpr uint8_t status_stalled_packet = 15;

// Bits that combine with |: download, upload and will-detach together give 0x0B.
inline constexpr uint8_t dfu_can_download = 0x01;
inline constexpr uint8_t dfu_can_upload = 0x02;
inline constexpr uint8_t dfu_manifestation_tolerant = 0x04;
inline constexpr uint8_t dfu_will_detach = 0x08;

// The DFU 1.1 name of a state, or "state N" text for other codes.
const char* dfu_state_text(uint8_t state);

}  // namespace emulator
