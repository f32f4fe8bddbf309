#pragma once

#include <string>

// Sends everything written to file descriptors 1 and 2 into temporary files while it
// lives, so that in-process tests see the bytes exactly as a terminal would.
class captured_streams {
public:
    captured_streams();
    ~captured_streams();
    captured_streams(const captured_streams&) = delete;
    captured_streams& operator=(const captured_streams&) = delete;

    // What was written so far; ends the capture on first use.
    const std::string& out();
    const std::string& err();

private:
    void finish();

    int saved_out_;
    int saved_err_;
    int out_file_;
    int err_file_;
    bool finished_ = false;
    std::string out_;
    std::string err_;
};
