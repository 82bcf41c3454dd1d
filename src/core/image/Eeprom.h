#pragma once

#include <cstdint>
#include <memory>

namespace qx {

// The program's copy of the radio's memory: one plain byte array. It knows
// nothing of what the bytes mean; the memory map and field access do.
class cmcEeprom {
public:
    cmcEeprom() = default;
    explicit cmcEeprom(std::int32_t size) { resize(size); }
    cmcEeprom(const cmcEeprom& other) { copyFrom(other); }
    cmcEeprom& operator=(const cmcEeprom& other) {
        if (this != &other) copyFrom(other);
        return *this;
    }

    // Always clears, also when the size stays the same.
    void resize(std::int32_t n);
    std::int32_t size() const { return size_; }
    bool contains(std::int64_t address) const { return address >= 0 && address < size_; }
    void fill(std::uint8_t value);
    void copyFrom(const cmcEeprom& other);
    bool equals(const cmcEeprom& other) const;

    // Out of the image is a program fault and ends the process.
    std::uint8_t GetByte(std::int64_t address) const;
    void SetByte(std::int64_t address, std::uint8_t value);
    // 16-bit numbers, high byte first as the radio stores them.
    int GetWord(std::int64_t address) const { return GetByte(address) << 8 | GetByte(address + 1); }
    void SetWord(std::int64_t address, int value) {
        SetByte(address, std::uint8_t(value >> 8));
        SetByte(address + 1, std::uint8_t(value));
    }

    // Copy n bytes in or out; a request not wholly inside the image does nothing.
    void writeBlock(std::int64_t address, const std::uint8_t* source, std::int64_t n);
    void readBlock(std::int64_t address, std::uint8_t* target, std::int64_t n) const;

    std::uint8_t* bytes() { return bytes_.get(); }
    const std::uint8_t* bytes() const { return bytes_.get(); }

private:
    bool blockInside(std::int64_t address, std::int64_t n) const {
        return address >= 0 && address < size_ && n > 0 && address + n <= size_;
    }

    std::int32_t size_ = 0;
    std::unique_ptr<std::uint8_t[]> bytes_;
};

}  // namespace qx
