#include "captured_streams.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#endif

namespace {

// A file that goes away with its last descriptor.
int temporary_file()
{
    std::string name = (std::filesystem::temp_directory_path() / "captured-XXXXXX").string();
#ifdef _WIN32
    // An open file cannot be unlinked here: the system deletes it on the last close.
    if (_mktemp_s(name.data(), name.size() + 1) != 0)
        throw std::runtime_error("cannot name a capture file");
    const int descriptor = _open(name.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_TEMPORARY,
                                 _S_IREAD | _S_IWRITE);
#else
    const int descriptor = mkstemp(name.data());
#endif
    if (descriptor < 0)
        throw std::runtime_error("cannot create a capture file");
#ifndef _WIN32
    unlink(name.c_str());
#endif
    return descriptor;
}

std::string read_all(int descriptor)
{
    std::string text;
    lseek(descriptor, 0, SEEK_SET);
    char buffer[4096];
    ssize_t count;
    while ((count = read(descriptor, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(count));
    return text;
}

}  // namespace

captured_streams::captured_streams()
    : saved_out_(dup(STDOUT_FILENO)),
      saved_err_(dup(STDERR_FILENO)),
      out_file_(temporary_file()),
      err_file_(temporary_file())
{
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(out_file_, STDOUT_FILENO);
    dup2(err_file_, STDERR_FILENO);
}

captured_streams::~captured_streams()
{
    finish();
}

void captured_streams::finish()
{
    if (finished_)
        return;
    finished_ = true;
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out_, STDOUT_FILENO);
    dup2(saved_err_, STDERR_FILENO);
    out_ = read_all(out_file_);
    err_ = read_all(err_file_);
    for (int descriptor : {saved_out_, saved_err_, out_file_, err_file_})
        close(descriptor);
}

const std::string& captured_streams::out()
{
    finish();
    return out_;
}

const std::string& captured_streams::err()
{
    finish();
    return err_;
}
