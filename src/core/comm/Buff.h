#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace qx {

// Growable byte buffer whose front can be consumed. Consuming only moves the
// start; the bytes move once more than 4096 of them have been consumed, so
// parsing a large stream from the front stays linear.
class cmcBuff {
public:
    cmcBuff();
    cmcBuff(const cmcBuff& other);
    cmcBuff& operator=(const cmcBuff& other);
    cmcBuff(cmcBuff&& other) noexcept;
    cmcBuff& operator=(cmcBuff&& other) noexcept;
    ~cmcBuff() = default;

    // Empty, one byte of storage.
    void clear();

    // Growing beyond the capacity reallocates with a quarter of the old length
    // to spare. Bytes added by growing hold the fill byte; shrinking keeps the
    // storage. A negative n counts as 0.
    void setLength(std::int32_t n);
    std::int32_t length() const { return length_; }
    bool empty() const { return length_ == 0; }
    // Bytes available from the first live byte to the end of the storage.
    std::int32_t capacity() const { return capacity_; }
    // Bytes consumed at the front since the storage was last replaced.
    std::int32_t consumed() const { return offset_; }

    std::uint8_t fillByte() const { return fillByte_; }
    void setFillByte(std::uint8_t value) { fillByte_ = value; }

    void append(std::uint8_t value);
    void append(const std::uint8_t* bytes, std::int32_t n);
    void append(const cmcBuff& other);
    void appendRepeated(std::uint8_t value, std::int32_t count);
    void assign(const std::uint8_t* bytes, std::int32_t n);
    void assign(const cmcBuff& other);
    // Sets every live byte.
    void fill(std::uint8_t value);

    // i outside the live bytes is a program fault and ends the process.
    std::uint8_t& at(std::int32_t i);
    std::uint8_t at(std::int32_t i) const;

    // The first byte, consumed; -1 when empty.
    int popFront();
    // Moves the live bytes into storage of exactly max(length, 1) bytes.
    void compact();

    std::uint8_t* data() { return storage_.get() + offset_; }
    const std::uint8_t* data() const { return storage_.get() + offset_; }
    std::span<const std::uint8_t> view() const {
        return {data(), static_cast<std::size_t>(length_)};
    }

private:
    void replaceStorage(std::int64_t size);
    bool overlaps(const std::uint8_t* bytes) const;

    std::unique_ptr<std::uint8_t[]> storage_;
    std::int32_t offset_ = 0;  // first live byte in storage_
    std::int32_t length_ = 0;
    std::int32_t capacity_ = 0;
    std::uint8_t fillByte_ = 0;
};

}  // namespace qx
