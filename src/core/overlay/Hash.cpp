#include "overlay/Hash.h"

namespace qx {

unsigned hashBucket(std::string_view name, unsigned buckets) {
    if (buckets == 0) buckets = kDefaultHashBuckets;
    const std::uint32_t half = buckets / 2;
    std::uint32_t h = 0;
    std::uint32_t step = half;
    for (std::size_t k = 0; k < name.size(); ++k) {
        // Bytes count as signed, as the names were always hashed that way.
        const auto c = static_cast<std::int32_t>(static_cast<signed char>(name[k]));
        h = 2 * h + step + static_cast<std::uint32_t>(c);
        const unsigned char next =
            k + 1 < name.size() ? static_cast<unsigned char>(name[k + 1]) : 0;
        if (next & 1) {
            step /= 2;
            if (step == 0) step = half;
        }
    }
    return h % buckets;
}

}  // namespace qx
