#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qx {

// An image as the archive keeps it: once per content, named by its SHA-256
// and compressed.
struct StoredImage {
    std::string sha256;
    std::vector<std::uint8_t> compressed;
    std::int64_t size = 0;
};

StoredImage storeImage(std::span<const std::uint8_t> image);

// The exact bytes of a stored image, or nothing when they are damaged: not a
// whole compressed frame, another size, or another SHA-256 than `sha256`.
std::optional<std::vector<std::uint8_t>> restoreImage(std::span<const std::uint8_t> compressed,
                                                      const std::string& sha256, std::int64_t size);

}  // namespace qx
