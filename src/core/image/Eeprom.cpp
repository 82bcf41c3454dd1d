/*
 * Implements the image's byte store. Resizing and copying always leave known contents, and
 * single-byte access outside the image ends the process through fatal. Block copies that do not
 * lie wholly inside the image are silently skipped.
 */
#include "image/Eeprom.h"

#include <cstring>

#include "common/Fatal.h"

namespace qx {

void cmcEeprom::resize(std::int32_t n) {
    // The buffer is replaced only when the size changes; n of zero or less leaves an empty image
    // with size 0.
    if (n != size_) {
        bytes_.reset();
        size_ = 0;
        if (n > 0) {
            bytes_ = std::make_unique<std::uint8_t[]>(static_cast<size_t>(n));
            size_ = n;
        }
    }
    // Runs even when the size stayed the same, which is what makes resize always clear.
    if (n > 0) std::memset(bytes_.get(), 0, static_cast<size_t>(size_));
}

void cmcEeprom::fill(std::uint8_t value) {
    if (size_ > 0) std::memset(bytes_.get(), value, static_cast<size_t>(size_));
}

void cmcEeprom::copyFrom(const cmcEeprom& other) {
    // Without this guard, resize would clear the bytes before memcpy read them back.
    if (this == &other) return;
    resize(other.size_);
    if (size_ > 0) std::memcpy(bytes_.get(), other.bytes_.get(), static_cast<size_t>(size_));
}

bool cmcEeprom::equals(const cmcEeprom& other) const {
    if (size_ != other.size_) return false;
    // Two empty images compare equal without touching their buffers.
    return size_ == 0 || std::memcmp(bytes_.get(), other.bytes_.get(), size_t(size_)) == 0;
}

std::uint8_t cmcEeprom::GetByte(std::int64_t address) const {
    if (!contains(address)) fatal("Out of EEPROM image address (GetByte).");
    return bytes_[static_cast<size_t>(address)];
}

void cmcEeprom::SetByte(std::int64_t address, std::uint8_t value) {
    if (!contains(address)) fatal("Out of EEPROM image address (SetByte).");
    bytes_[static_cast<size_t>(address)] = value;
}

void cmcEeprom::writeBlock(std::int64_t address, const std::uint8_t* source, std::int64_t n) {
    // For example, with size 0x110, address 0x100 and n 16 copy; n 17 or n 0 copy nothing.
    if (blockInside(address, n))
        std::memcpy(bytes_.get() + address, source, static_cast<size_t>(n));
}

void cmcEeprom::readBlock(std::int64_t address, std::uint8_t* target, std::int64_t n) const {
    if (blockInside(address, n))
        std::memcpy(target, bytes_.get() + address, static_cast<size_t>(n));
}

}  // namespace qx
