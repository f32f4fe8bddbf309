/*
 * Wraps the platform's unbuffered file calls in one set of functions, with one body for Windows
 * and one for POSIX, chosen at compile time. Results are handed back as the system gives them: a
 * negative value means failure, and a read or write may cover fewer bytes than asked for, so
 * callers must check the count.
 */
#include "file_access.h"

#include <algorithm>
#include <climits>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace vornix {

#ifdef _WIN32
int open_for_reading(const char* path) { return _open(path, _O_RDONLY | _O_BINARY); }
int create_new_file(const char* path)
{
    // _O_EXCL together with _O_CREAT makes the call fail when the path already exists.
    return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
file_offset seek(int descriptor, file_offset offset, int origin) { return _lseeki64(descriptor, offset, origin); }
long long read_bytes(int descriptor, void* buffer, std::size_t count)
{
    // _read returns an int, so the count is capped at INT_MAX; a larger request simply comes back
    // short.
    return _read(descriptor, buffer, static_cast<unsigned>(std::min<std::size_t>(count, INT_MAX)));
}
long long write_bytes(int descriptor, const void* data, std::size_t count)
{
    return _write(descriptor, data, static_cast<unsigned>(std::min<std::size_t>(count, INT_MAX)));
}
void close_file(int descriptor) { _close(descriptor); }
void binary_standard_input() { _setmode(0, _O_BINARY); }
#else
int open_for_reading(const char* path) { return open(path, O_RDONLY); }
int create_new_file(const char* path) { return open(path, O_WRONLY | O_CREAT | O_EXCL, 0666); }
file_offset seek(int descriptor, file_offset offset, int origin) { return lseek(descriptor, offset, origin); }
long long read_bytes(int descriptor, void* buffer, std::size_t count) { return read(descriptor, buffer, count); }
long long write_bytes(int descriptor, const void* data, std::size_t count) { return write(descriptor, data, count); }
void close_file(int descriptor) { close(descriptor); }
void binary_standard_input() {}
#endif

}  // namespace vornix
