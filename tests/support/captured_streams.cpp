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
#else
#include <csignal>
#include <execinfo.h>
#endif

#ifdef __SANITIZE_ADDRESS__
extern "C" void __sanitizer_print_stack_trace();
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

#ifndef _WIN32
// A test that aborts while its streams are captured would take its last words (a failed
// assertion, a library's complaint) with it: the handler puts the terminal back, shows
// what was captured and where the aborting thread stood, before the process ends.
struct abort_rescue {
    int saved_out;
    int saved_err;
    int out_file;
    int err_file;
};

volatile std::sig_atomic_t rescue_armed = 0;
int capture_depth = 0;  // a capture inside a capture keeps the outer one's terminal
abort_rescue rescue;
struct sigaction handler_before;

// Nothing is left to do when standard error is gone.
template <std::size_t length>
void write_heading(const char (&heading)[length])
{
    const ssize_t written = write(STDERR_FILENO, heading, length - 1);
    static_cast<void>(written);
}

void copy_capture(int from)
{
    char buffer[4096];
    ssize_t count;
    lseek(from, 0, SEEK_SET);
    while ((count = read(from, buffer, sizeof buffer)) > 0)
        if (write(STDERR_FILENO, buffer, static_cast<std::size_t>(count)) < 0)
            return;
}

void print_stack()
{
#ifdef __SANITIZE_ADDRESS__
    __sanitizer_print_stack_trace();
#else
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
#endif
}

void show_capture_and_abort(int signal_number)
{
    if (rescue_armed) {
        rescue_armed = 0;
        dup2(rescue.saved_out, STDOUT_FILENO);
        dup2(rescue.saved_err, STDERR_FILENO);
        write_heading("\n--- captured standard output before the abort ---\n");
        copy_capture(rescue.out_file);
        write_heading("\n--- captured standard error before the abort ---\n");
        copy_capture(rescue.err_file);
        write_heading("\n--- the aborting thread ---\n");
        print_stack();
    }
    sigaction(SIGABRT, &handler_before, nullptr);
    raise(signal_number);
}

void arm_abort_rescue(const abort_rescue& streams)
{
    if (capture_depth++ > 0)
        return;
#ifndef __SANITIZE_ADDRESS__
    // The first backtrace loads its unwinder, which a signal handler must not.
    void* frame;
    backtrace(&frame, 1);
#endif
    rescue = streams;
    struct sigaction action = {};
    action.sa_handler = show_capture_and_abort;
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, &handler_before);
    rescue_armed = 1;
}

void disarm_abort_rescue()
{
    if (--capture_depth > 0)
        return;
    rescue_armed = 0;
    sigaction(SIGABRT, &handler_before, nullptr);
}
#endif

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
#ifndef _WIN32
    arm_abort_rescue({saved_out_, saved_err_, out_file_, err_file_});
#endif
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
#ifndef _WIN32
    disarm_abort_rescue();
#endif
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
