/*
 * Starts a child program with posix_spawn, then feeds its standard input and drains both output
 * streams in one poll loop on the calling thread. Handling all three pipes in the same loop keeps
 * the child from stalling on a full pipe that nobody reads. The parent closes its copies of the
 * child's pipe ends before the loop, because end of file on an output arrives only when no write
 * end is left open. The loop ends once both outputs are closed, and after that the child is reaped
 * and its wait status becomes one number.
 */
#include "command.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct pipe_pair {
    int read_end = -1;
    int write_end = -1;
    pipe_pair()
    {
        int ends[2];
        // O_CLOEXEC keeps the original ends out of the child, which sees just the copies that dup2
        // makes. Otherwise it would hold the write end of its own input and never reach end of
        // file there.
        if (pipe2(ends, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        read_end = ends[0];
        write_end = ends[1];
    }
};

// The result points into texts, so that vector must stay alive and unchanged while the pointers
// are in use. The null at the end is the terminator that posix_spawn expects.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

command_result run_command(const std::vector<std::string>& argv,
                           const std::vector<std::string>& extra_environment, const std::string* input)
{
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back(*entry);
    environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());

    pipe_pair out_pipe;
    pipe_pair err_pipe;
    pipe_pair in_pipe;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input != nullptr)
        posix_spawn_file_actions_adddup2(&actions, in_pipe.read_end, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe.write_end, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe.write_end, STDERR_FILENO);

    std::vector<char*> argument_pointers = pointers(arguments);
    std::vector<char*> environment_pointers = pointers(environment);
    pid_t child = -1;
    // posix_spawn returns the error number itself, so the message below is built from that value
    // and not from errno. It does no PATH search.
    const int spawn_error = posix_spawn(&child, arguments[0].c_str(), &actions, nullptr,
                                        argument_pointers.data(), environment_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe.write_end);
    close(err_pipe.write_end);
    close(in_pipe.read_end);
    if (spawn_error != 0) {
        close(out_pipe.read_end);
        close(err_pipe.read_end);
        close(in_pipe.write_end);
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(spawn_error));
    }

    command_result result;
    std::size_t written = 0;
    int input_end = in_pipe.write_end;
    if (input == nullptr || input->empty()) {
        close(input_end);
        input_end = -1;
    } else {
        // A large input may exceed the pipe's room. A non-blocking write then takes a part and
        // lets the loop go on reading the outputs.
        fcntl(input_end, F_SETFL, O_NONBLOCK);
    }
    // A child may exit without reading its input; the write then fails with EPIPE instead of
    // ending the test process. The setting is process-wide and stays after the call.
    signal(SIGPIPE, SIG_IGN);

    pollfd watched[3] = {{out_pipe.read_end, POLLIN, 0}, {err_pipe.read_end, POLLIN, 0}, {input_end, POLLOUT, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_outputs = 2;
    while (open_outputs > 0) {
        // poll ignores negative descriptors, so a finished input or output simply drops out of the
        // set.
        watched[2].fd = input_end;
        if (poll(watched, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int stream = 0; stream < 2; ++stream) {
            if (watched[stream].fd < 0 || watched[stream].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t count = read(watched[stream].fd, buffer, sizeof buffer);
            if (count > 0) {
                sinks[stream]->append(buffer, static_cast<std::size_t>(count));
            } else {
                close(watched[stream].fd);
                watched[stream].fd = -1;
                --open_outputs;
            }
        }
        if (input_end >= 0 && watched[2].revents != 0) {
            const ssize_t count = write(input_end, input->data() + written, input->size() - written);
            if (count > 0)
                written += static_cast<std::size_t>(count);
            if (count < 0 || written == input->size()) {
                close(input_end);
                input_end = -1;
            }
        }
    }
    if (input_end >= 0)
        close(input_end);

    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives 3; an end by signal 9 gives 128 + 9 = 137.
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    return result;
}
