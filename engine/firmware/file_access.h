#pragma once

#include <cstddef>
#include <cstdint>

namespace vornix {

// Byte-exact file access on both platforms: no line-end translation anywhere.

using file_offset = std::int64_t;

int open_for_reading(const char* path);


// What an open descriptor reads from. A stream (a pipe or FIFO) has no size to seek to.
enum class file_kind { regular, directory, stream, device, unknown };
// unknown, with errno set, when the system cannot tell.
file_kind kind_of(int descriptor);

file_offset seek(int descriptor, file_offset offset, int origin);
long long read_bytes(int descriptor, void* buffer, std::size_t count);
long long write_bytes(int descriptor, const void* data, std::size_t count);
// 0, or -1 with errno set.
int close_file(int descriptor);
// Waits until what was written is on the storage itself: 0, or -1 with errno set.
int sync_file(int descriptor);
void binary_standard_input();

// Closes its descriptor when it goes, unless close() did.
class file_descriptor {
public:
    explicit file_descriptor(int descriptor) : descriptor_(descriptor) {}
    ~file_descriptor()
    {
        if (descriptor_ >= 0)
            close_file(descriptor_);
    }
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;

    int get() const { return descriptor_; }

    // False, with errno set, when the system reports a failure: data written before
    // may not have reached the file.
    bool close()
    {
        const int result = close_file(descriptor_);
        descriptor_ = -1;
        return result == 0;
    }

private:
    int descriptor_;
};

}  // namespace vornix
