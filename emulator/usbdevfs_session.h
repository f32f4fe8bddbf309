#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <umockdev.h>

#include "attachment.h"
#include "glib_error.h"
#include "usbdevfs_server.h"

// What the usbdevfs server keeps for each opened node, and its access to an ioctl's
// argument in the client's memory; shared by its device requests and its transfers.
namespace emulator {

// One resolved piece of the client's memory, released with the holder.
struct data_holder {
    UMockdevIoctlData* data = nullptr;
    explicit data_holder(UMockdevIoctlData* resolved = nullptr) : data(resolved) {}
    data_holder(const data_holder&) = delete;
    data_holder& operator=(const data_holder&) = delete;
    data_holder(data_holder&& other) noexcept : data(std::exchange(other.data, nullptr)) {}
    data_holder& operator=(data_holder&& other) noexcept
    {
        std::swap(data, other.data);
        return *this;
    }
    ~data_holder()
    {
        if (data != nullptr)
            g_object_unref(data);
    }
};

inline data_holder resolve(UMockdevIoctlData* parent, size_t offset, size_t length)
{
    GError* error = nullptr;
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(parent, offset, length, &error);
    report_error("cannot read " + std::to_string(length) + " bytes of an ioctl argument", error);
    return data_holder(data);
}

template <typename T>
std::optional<T> read_argument(UMockdevIoctlClient* client)
{
    data_holder value = resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(T));
    if (value.data == nullptr)
        return std::nullopt;
    return *reinterpret_cast<const T*>(value.data->data);
}

template <typename T>
void update_field(UMockdevIoctlData* data, size_t offset, T value)
{
    umockdev_ioctl_data_update(data, offset, reinterpret_cast<guint8*>(&value), sizeof value);
}

// A submitted control URB and the answer it will be reaped with.
struct pending_urb {
    data_holder urb;
    data_holder buffer;
    bench_clock::time_point ready;
    int status = 0;
    int actual_length = 0;
    std::vector<uint8_t> in_data;
    bool hang = false;
};

// One opened node: its device, its URBs in flight, its claimed interfaces.
struct client_session {
    std::shared_ptr<attachment> attached;
    std::deque<pending_urb> urbs;
    std::set<uint8_t> claimed;
};

struct usbdevfs_server::urb_outcome {
    int status = 0;
    std::vector<uint8_t> in_data;
    int actual_length = 0;
    bench_clock::time_point ready;
    bool hang = false;
};

}  // namespace emulator
