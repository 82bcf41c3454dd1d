#include "archive/StoredImage.h"

#include <zstd.h>

#include "common/Sha256.h"

namespace qx {
namespace {

// Images are mostly blank and repeated records: a middle level gets nearly
// all there is to get at a few milliseconds an image.
constexpr int kLevel = 9;

}  // namespace

StoredImage storeImage(std::span<const std::uint8_t> image) {
    StoredImage out;
    out.sha256 = sha256Hex(image);
    out.size = std::int64_t(image.size());
    out.compressed.resize(ZSTD_compressBound(image.size()));
    const std::size_t n = ZSTD_compress(out.compressed.data(), out.compressed.size(), image.data(),
                                        image.size(), kLevel);
    // Compressing into a buffer of the bound's size cannot fail.
    out.compressed.resize(ZSTD_isError(n) ? 0 : n);
    return out;
}

std::optional<std::vector<std::uint8_t>> restoreImage(std::span<const std::uint8_t> compressed,
                                                      const std::string& sha256,
                                                      std::int64_t size) {
    const unsigned long long framed =
        ZSTD_getFrameContentSize(compressed.data(), compressed.size());
    if (size < 0 || framed != static_cast<unsigned long long>(size)) return std::nullopt;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size));
    const std::size_t n =
        ZSTD_decompress(image.data(), image.size(), compressed.data(), compressed.size());
    if (ZSTD_isError(n) || n != image.size() || sha256Hex(image) != sha256) return std::nullopt;
    return image;
}

}  // namespace qx
