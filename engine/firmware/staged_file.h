#pragma once

#include <string>

namespace vornix {

// A new file that is written under a name of its own in the folder of its final name,
// and takes the final name only once it is complete: a write that fails or is cut short
// leaves no file under the name asked for. A file that holds the final name already, or
// takes it meanwhile, is never replaced.
class staged_file {
public:
    staged_file() = default;
    // Closes and removes the staged file unless it took its final name.
    ~staged_file();
    staged_file(const staged_file&) = delete;
    staged_file& operator=(const staged_file&) = delete;

    // Creates the staged file beside path, readable and writable by everyone. False, with
    // errno set, when a file holds path already (EEXIST) or none can be created there.
    bool create(const char* path);

    int descriptor() const { return descriptor_; }

    // False, with errno set, when the system reports a failure: data written before may
    // not have reached the file.
    bool close();

    // Gives the closed file its final name. False, with errno set, when a file took that
    // name meanwhile (EEXIST) or the name cannot be given; the staged file is removed.
    bool publish();

private:
    void remove_staged();

    std::string final_path_;
    std::string staged_path_;
    int descriptor_ = -1;
    bool published_ = false;
};

}  // namespace vornix
