#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace emulator {

// A device description that cannot be used; the message says why.
struct description_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The options of one device description, "model,key=value,flag,...". A backslash
// takes the next character literally, so values may hold commas ("\,").
// Every option must be taken by someone; finish() refuses the rest.
class option_list {
public:
    explicit option_list(const std::string& description);

    const std::string& model() const { return model_; }

    std::optional<std::string> take(const std::string& key);
    std::vector<std::string> take_all(const std::string& key);
    bool take_flag(const std::string& key);
    // Decimal, or hexadecimal with 0x.
    std::optional<uint32_t> take_number(const std::string& key, uint32_t most);
    // Hexadecimal with or without 0x, as USB ids are written.
    std::optional<uint16_t> take_hex16(const std::string& key);
    void finish() const;

private:
    std::string model_;
    std::vector<std::pair<std::string, std::optional<std::string>>> options_;
    std::vector<bool> taken_;
};

uint32_t parse_number(const std::string& text, uint32_t most, const std::string& what);

}  // namespace emulator
