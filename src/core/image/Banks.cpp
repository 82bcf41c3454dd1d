#include "image/Banks.h"

#include <algorithm>

#include "image/FieldAccess.h"
#include "image/FieldCodecs.h"
#include "image/FixedPlaces.h"

namespace qx {

namespace {

bool validBank(int g) {
    return g >= 0 && g < kBanks;
}

// First index whose run of `count(g)` slots contains s, or kNoBank.
template <typename Count>
int ownerOf(int s, Count count) {
    if (s < 0) return kNoBank;
    int first = 0;
    for (int g = 0; g < kBanks; ++g) {
        const int n = count(g);
        if (s < first + n) return g;
        first += n;
    }
    return kNoBank;
}

template <typename Count>
int sumBefore(int g, Count count) {
    int sum = 0;
    for (int i = 0; i < std::min(g, kBanks); ++i)
        sum += count(i);
    return sum;
}

struct Usage {
    int used = 0;
    int last = 0;
};

Usage usage(std::uint8_t* image, int g, int channelKind) {
    Usage u;
    if (!validBank(g)) return u;
    const int first = firstSlot(image, g);
    const int n = std::min(bankCount(image, g), kChannelSlots - first);
    cmcFieldAccess channel(image);
    for (int pos = 0; pos < n; ++pos) {
        channel.load(channelKind, first + pos);
        if (channel.inUse()) {
            ++u.used;
            u.last = pos + 1;
        }
    }
    return u;
}

}  // namespace

int bankCount(const std::uint8_t* image, int g) {
    if (!validBank(g)) return 0;
    // Read in place: finding a slot's bank sums these for every slot.
    const std::uint8_t* count = image + place::kBankCounts + 2 * g;
    return count[0] << 8 | count[1];
}

void setBankCount(std::uint8_t* image, int g, int n) {
    if (validBank(g))
        codec::writeBe(image + place::kBankCounts + 2 * g, 2,
                       static_cast<std::uint32_t>(std::clamp(n, 0, 0xFFFF)));
}

int firstSlot(const std::uint8_t* image, int g) {
    return sumBefore(g, [image](int i) { return bankCount(image, i); });
}

int bankOfSlot(const std::uint8_t* image, int s) {
    return ownerOf(s, [image](int g) { return bankCount(image, g); });
}

bool bankFlagA(const std::uint8_t* image, int g) {
    return validBank(g) && codec::bitmapBit(image + place::kBankFlagsA, g);
}

void setBankFlagA(std::uint8_t* image, int g, bool on) {
    if (validBank(g)) codec::setBitmapBit(image + place::kBankFlagsA, g, on);
}

bool bankFlagB(const std::uint8_t* image, int g) {
    return validBank(g) && codec::bitmapBit(image + place::kBankFlagsB, g);
}

void setBankFlagB(std::uint8_t* image, int g, bool on) {
    if (validBank(g)) codec::setBitmapBit(image + place::kBankFlagsB, g, on);
}

int repeaterGroupCount(const std::uint8_t* image, int g) {
    return validBank(g) ? image[place::kRepeaterCounts + g] : 0;
}

void setRepeaterGroupCount(std::uint8_t* image, int g, int n) {
    if (validBank(g))
        image[place::kRepeaterCounts + g] = static_cast<std::uint8_t>(std::clamp(n, 0, 0xFF));
}

int firstRepeater(const std::uint8_t* image, int g) {
    return sumBefore(g, [image](int i) { return repeaterGroupCount(image, i); });
}

int groupOfRepeater(const std::uint8_t* image, int r) {
    return ownerOf(r, [image](int g) { return repeaterGroupCount(image, g); });
}

int usedInBank(std::uint8_t* image, int g, int channelKind) {
    return usage(image, g, channelKind).used;
}

int lastUsedInBank(std::uint8_t* image, int g, int channelKind) {
    return usage(image, g, channelKind).last;
}

}  // namespace qx
