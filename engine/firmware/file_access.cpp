#include "file_access.h"

#include <algorithm>
#include <climits>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vornix {

#ifdef _WIN32
int open_for_reading(const char* path) { return _open(path, _O_RDONLY | _O_BINARY); }
file_offset seek(int descriptor, file_offset offset, int origin) { return _lseeki64(descriptor, offset, origin); }
long long read_bytes(int descriptor, void* buffer, std::size_t count)
{
    return _read(descriptor, buffer, static_cast<unsigned>(std::min<std::size_t>(count, INT_MAX)));
}
long long write_bytes(int descriptor, const void* data, std::size_t count)
{
    return _write(descriptor, data, static_cast<unsigned>(std::min<std::size_t>(count, INT_MAX)));
}
int close_file(int descriptor) { return _close(descriptor); }
void binary_standard_input() { _setmode(0, _O_BINARY); }
#else
int open_for_reading(const char* path) { return open(path, O_RDONLY); }
file_offset seek(int descriptor, file_offset offset, int origin) { return lseek(descriptor, offset, origin); }
long long read_bytes(int descriptor, void* buffer, std::size_t count) { return read(descriptor, buffer, count); }
long long write_bytes(int descriptor, const void* data, std::size_t count) { return write(descriptor, data, count); }
int close_file(int descriptor) { return close(descriptor); }
void binary_standard_input() {}
#endif

}  // namespace vornix
