#pragma once

#include "flash_model.h"

#include <cstdint>
#include <vector>

struct container_image {
    std::uint8_t alternate_setting;
    std::vector<flash_region> elements;
};

// A DfuSe container of the images, with the suffix of the instrument's boot loader.
flash_bytes dfuse_container(const std::vector<container_image>& images);
