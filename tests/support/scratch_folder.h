#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh folder under the temporary directory for one test's files, removed with
// everything in it.
class scratch_folder {
public:
    scratch_folder();
    ~scratch_folder();
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Returns the file's path.
    std::string write(const std::string& name, const std::vector<std::uint8_t>& content) const;
    std::vector<std::uint8_t> read(const std::string& name) const;
    bool holds(const std::string& name) const;
    // The names of the entries in the folder, in order.
    std::vector<std::string> names() const;

private:
    std::string path_;
};
