#include "staged_file.h"

#include "file_access.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vornix {

namespace {

// Staged names that another process holds are passed over; this many is far more than
// a folder of parallel uploads ever needs.
constexpr int most_staged_names = 100;

#ifdef _WIN32
int process_number() { return _getpid(); }
int create_exclusively(const char* path)
{
    return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
bool name_taken(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }
int remove_name(const char* path) { return _unlink(path); }

// MoveFileEx without MOVEFILE_REPLACE_EXISTING refuses a target that exists, in the same
// step as the move.
bool rename_without_replacing(const char* from, const char* to)
{
    if (MoveFileExA(from, to, 0))
        return true;
    switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: errno = EEXIST; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: errno = EACCES; break;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND: errno = ENOENT; break;
    default: errno = EIO; break;
    }
    return false;
}
#else
int process_number() { return static_cast<int>(getpid()); }
int create_exclusively(const char* path) { return open(path, O_WRONLY | O_CREAT | O_EXCL, 0666); }
// A link, even one that leads nowhere, holds the name.
bool name_taken(const char* path)
{
    struct stat status {};
    return lstat(path, &status) == 0;
}
int remove_name(const char* path) { return unlink(path); }

// The kernel refuses a target that exists in the same step as the rename. A file system
// without that (EINVAL) gets a hard link, which refuses an existing name as well.
bool rename_without_replacing(const char* from, const char* to)
{
#ifdef __linux__
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    if (link(from, to) != 0)
        return false;
    unlink(from);
    return true;
}
#endif

}  // namespace

staged_file::~staged_file()
{
    if (descriptor_ >= 0)
        close_file(descriptor_);
    remove_staged();
}

bool staged_file::create(const char* path)
{
    if (*path == '\0') {
        errno = ENOENT;
        return false;
    }
    if (name_taken(path)) {
        errno = EEXIST;
        return false;
    }
    final_path_ = path;
    for (int attempt = 0; attempt < most_staged_names; ++attempt) {
        std::string staged = final_path_ + "." + std::to_string(process_number()) + "-" + std::to_string(attempt) +
                             ".part";
        descriptor_ = create_exclusively(staged.c_str());
        if (descriptor_ >= 0) {
            staged_path_ = std::move(staged);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool staged_file::close()
{
    const int result = close_file(descriptor_);
    descriptor_ = -1;
    return result == 0;
}

bool staged_file::publish()
{
    published_ = rename_without_replacing(staged_path_.c_str(), final_path_.c_str());
    if (!published_) {
        const int error = errno;
        remove_staged();
        errno = error;
    }
    return published_;
}

void staged_file::remove_staged()
{
    if (!published_ && !staged_path_.empty()) {
        remove_name(staged_path_.c_str());
        staged_path_.clear();
    }
}

}  // namespace vornix
