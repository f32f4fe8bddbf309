#include "scratch_folder.h"

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <stdlib.h>

#ifdef _WIN32
#include <io.h>
#endif

namespace {

// mkdtemp's work where the C library has none: a fresh name, made only if it is new.
char* make_folder(char* name_template)
{
#ifdef _WIN32
    // _mktemp_s overwrites the X's, so each attempt starts from the kept pattern. create_directory
    // returns false for a name that already exists, which leads to another attempt.
    const std::string pattern = name_template;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::copy(pattern.begin(), pattern.end(), name_template);
        if (_mktemp_s(name_template, pattern.size() + 1) == 0 && std::filesystem::create_directory(name_template))
            return name_template;
    }
    return nullptr;
#else
    return mkdtemp(name_template);
#endif
}

}  // namespace

scratch_folder::scratch_folder()
{
    std::string name = (std::filesystem::temp_directory_path() / "vornix-test-XXXXXX").string();
    // The X's are replaced inside name's own buffer, so name holds the real path afterwards.
    if (make_folder(name.data()) == nullptr)
        throw std::runtime_error("cannot create a scratch folder");
    path_ = name;
}

scratch_folder::~scratch_folder()
{
    // The error_code overload reports a failed removal here instead of throwing from the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string scratch_folder::write(const std::string& name, const std::vector<std::uint8_t>& content) const
{
    std::ofstream out(file(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    return file(name);
}

std::vector<std::uint8_t> scratch_folder::read(const std::string& name) const
{
    // A file that cannot be opened reads as empty; holds() tells the two apart.
    std::ifstream in(file(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool scratch_folder::holds(const std::string& name) const
{
    return std::filesystem::exists(file(name));
}

std::vector<std::string> scratch_folder::names() const
{
    std::vector<std::string> found;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(path_))
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}
