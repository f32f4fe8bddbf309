#include "command.h"

#include <stdexcept>
#include <thread>

#include <windows.h>

// The Windows form of run_command: CreateProcessW with pipes for the three streams, a
// thread for each one so that no pipe can fill up and stall the child.

namespace {

std::wstring wide(const std::string& text)
{
    if (text.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
    return result;
}

// One argument as the C runtime's command line parser reads it back: quoted, with the
// backslashes before a quote doubled.
void append_quoted(std::wstring& line, const std::wstring& argument)
{
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t character : argument) {
        if (character == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(character == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += character;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// The current environment with the extra "NAME=value" entries after it, as a block of
// NUL-ended entries ended by one more NUL.
std::wstring environment_block(const std::vector<std::string>& extra)
{
    std::wstring block;
    wchar_t* strings = GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1)
        block.append(entry, wcslen(entry) + 1);
    FreeEnvironmentStringsW(strings);
    for (const std::string& entry : extra) {
        block += wide(entry);
        block += L'\0';
    }
    block += L'\0';
    return block;
}

struct pipe_ends {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    // The child's end is inherited, ours is not.
    explicit pipe_ends(bool child_reads)
    {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        if (!CreatePipe(&read_end, &write_end, &inheritable, 0))
            throw std::runtime_error("CreatePipe failed");
        SetHandleInformation(child_reads ? write_end : read_end, HANDLE_FLAG_INHERIT, 0);
    }
};

void read_all(HANDLE from, std::string& into)
{
    char buffer[65536];
    DWORD count = 0;
    while (ReadFile(from, buffer, sizeof buffer, &count, nullptr) && count > 0)
        into.append(buffer, count);
    CloseHandle(from);
}

// A text-mode stream's CR LF back to the LF its program wrote.
void drop_carriage_returns(std::string& text)
{
    std::string result;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '\r' && index + 1 < text.size() && text[index + 1] == '\n')
            continue;
        result += text[index];
    }
    text = std::move(result);
}

}  // namespace

command_result run_command(const std::vector<std::string>& argv,
                           const std::vector<std::string>& extra_environment, const std::string* input)
{
    std::wstring line;
    for (const std::string& argument : argv) {
        if (!line.empty())
            line += L' ';
        append_quoted(line, wide(argument));
    }
    std::wstring environment = environment_block(extra_environment);

    pipe_ends out_pipe(false);
    pipe_ends err_pipe(false);
    pipe_ends in_pipe(true);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_pipe.read_end;
    startup.hStdOutput = out_pipe.write_end;
    startup.hStdError = err_pipe.write_end;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                       environment.data(), nullptr, &startup, &process);
    CloseHandle(out_pipe.write_end);
    CloseHandle(err_pipe.write_end);
    CloseHandle(in_pipe.read_end);
    if (!started) {
        CloseHandle(out_pipe.read_end);
        CloseHandle(err_pipe.read_end);
        CloseHandle(in_pipe.write_end);
        throw std::runtime_error("cannot start " + argv[0] + ": error " + std::to_string(GetLastError()));
    }
    CloseHandle(process.hThread);

    command_result result;
    std::thread error_reader(read_all, err_pipe.read_end, std::ref(result.err));
    // No input is an empty standard input, as from the null device.
    std::thread writer([&] {
        const char* data = input != nullptr ? input->data() : nullptr;
        std::size_t left = input != nullptr ? input->size() : 0;
        DWORD written = 0;
        while (left > 0 && WriteFile(in_pipe.write_end, data, static_cast<DWORD>(left), &written, nullptr)) {
            data += written;
            left -= written;
        }
        CloseHandle(in_pipe.write_end);
    });
    read_all(out_pipe.read_end, result.out);
    error_reader.join();
    writer.join();

    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hProcess);
    result.status = static_cast<int>(exit_code);
    drop_carriage_returns(result.out);
    drop_carriage_returns(result.err);
    return result;
}
