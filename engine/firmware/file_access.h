#pragma once

#include <cstddef>
#include <cstdint>

namespace vornix {

// Byte-exact file access on both platforms: no line-end translation anywhere.

using file_offset = std::int64_t;

int open_for_reading(const char* path);

// A new file, readable and writable by everyone; an existing file is never opened.
int create_new_file(const char* path);

file_offset seek(int descriptor, file_offset offset, int origin);
long long read_bytes(int descriptor, void* buffer, std::size_t count);
long long write_bytes(int descriptor, const void* data, std::size_t count);
void close_file(int descriptor);
void binary_standard_input();

// Closes its descriptor when it goes.
class file_descriptor {
public:
    explicit file_descriptor(int descriptor) : descriptor_(descriptor) {}
    ~file_descriptor() { close_file(descriptor_); }
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;

    int get() const { return descriptor_; }

private:
    int descriptor_;
};

}  // namespace vornix
