/*
 * Implements cmcBuff, a byte buffer kept in one owned block whose live bytes start offset_ bytes
 * in. capacity_ counts from the first live byte, so popFront lowers it while advancing offset_;
 * replaceStorage is the one place that reallocates, copying the live bytes to the front of a new
 * block and filling the rest with the fill byte. A buffer owns at least one byte of storage even
 * when cleared or moved from. Appends and assigns copy through a temporary when the source lies
 * inside the buffer, because growing can free it.
 */
#include "comm/Buff.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "common/Fatal.h"

namespace qx {
namespace {

// popFront compacts once more than this many bytes have been consumed, so consumed bytes are
// reclaimed in batches rather than on every pop.
constexpr std::int32_t kCompactAfter = 4096;

}  // namespace

cmcBuff::cmcBuff() {
    clear();
}

// fillByte_ is copied before clear, so even the first byte of storage holds the source's fill
// byte.
cmcBuff::cmcBuff(const cmcBuff& other) : fillByte_(other.fillByte_) {
    clear();
    assign(other);
}

cmcBuff& cmcBuff::operator=(const cmcBuff& other) {
    if (this != &other) {
        fillByte_ = other.fillByte_;
        assign(other);
    }
    return *this;
}

cmcBuff::cmcBuff(cmcBuff&& other) noexcept
    : storage_(std::move(other.storage_)),
      offset_(other.offset_),
      length_(other.length_),
      capacity_(other.capacity_),
      fillByte_(other.fillByte_) {
    // The source is left cleared with one byte of storage rather than a null pointer, so data() on
    // it still points into a block.
    other.storage_.reset(new std::uint8_t[1]{other.fillByte_});
    other.offset_ = 0;
    other.length_ = 0;
    other.capacity_ = 1;
}

cmcBuff& cmcBuff::operator=(cmcBuff&& other) noexcept {
    if (this != &other) {
        std::swap(storage_, other.storage_);
        std::swap(offset_, other.offset_);
        std::swap(length_, other.length_);
        std::swap(capacity_, other.capacity_);
        std::swap(fillByte_, other.fillByte_);
        // The swap hands this object's old block to other, and clearing frees it; other ends
        // empty, using this object's former fill byte.
        other.clear();
    }
    return *this;
}

void cmcBuff::clear() {
    storage_.reset(new std::uint8_t[1]{fillByte_});
    offset_ = 0;
    length_ = 0;
    capacity_ = 1;
}

// Copies from data(), so the consumed prefix is dropped and offset_ returns to 0. Example: length
// 10 and size 14 copy 10 bytes and set the other 4 to the fill byte; compact on an empty buffer
// asks for 0 and gets 1 byte by the clamp.
void cmcBuff::replaceStorage(std::int64_t size) {
    size = std::clamp<std::int64_t>(size, 1, std::numeric_limits<std::int32_t>::max());
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[size]);
    std::memcpy(block.get(), data(), static_cast<std::size_t>(length_));
    std::memset(block.get() + length_, fillByte_, static_cast<std::size_t>(size - length_));
    storage_ = std::move(block);
    offset_ = 0;
    capacity_ = static_cast<std::int32_t>(size);
}

void cmcBuff::setLength(std::int32_t n) {
    n = std::max(n, 0);
    if (capacity_ < n) {
        // The spare quarter comes from the old length: capacity 8, length 8 and setLength(9)
        // reallocate to 9 + 8 / 4 = 11 bytes.
        replaceStorage(static_cast<std::int64_t>(n) + length_ / 4);
    } else if (n > length_) {
        // Spare storage may still hold bytes from before a shrink.
        std::memset(data() + length_, fillByte_, static_cast<std::size_t>(n - length_));
    }
    length_ = n;
}

bool cmcBuff::overlaps(const std::uint8_t* bytes) const {
    std::less_equal<const std::uint8_t*> le;
    const std::uint8_t* begin = storage_.get();
    // std::less_equal gives a total order even for pointers into other blocks, where a raw <=
    // comparison is unspecified. The tested range is the whole allocation, consumed bytes
    // included.
    return le(begin, bytes) && !le(begin + offset_ + capacity_, bytes);
}

void cmcBuff::append(std::uint8_t value) {
    setLength(length_ + 1);
    // length_ has already grown, so length_ - 1 is the new last slot.
    data()[length_ - 1] = value;
}

void cmcBuff::append(const std::uint8_t* bytes, std::int32_t n) {
    if (n <= 0) return;
    if (overlaps(bytes)) {
        // Growing may free the block the bytes come from.
        std::vector<std::uint8_t> copy(bytes, bytes + n);
        append(copy.data(), n);
        return;
    }
    std::int32_t old = length_;
    setLength(old + n);
    std::memcpy(data() + old, bytes, static_cast<std::size_t>(n));
}

void cmcBuff::append(const cmcBuff& other) {
    // Appending a buffer to itself takes the overlap path, which copies first.
    append(other.data(), other.length_);
}

void cmcBuff::appendRepeated(std::uint8_t value, std::int32_t count) {
    if (count <= 0) return;
    std::int32_t old = length_;
    setLength(old + count);
    std::memset(data() + old, value, static_cast<std::size_t>(count));
}

void cmcBuff::assign(const std::uint8_t* bytes, std::int32_t n) {
    n = std::max(n, 0);
    if (n > 0 && overlaps(bytes)) {
        std::vector<std::uint8_t> copy(bytes, bytes + n);
        assign(copy.data(), n);
        return;
    }
    setLength(n);
    if (n > 0) std::memcpy(data(), bytes, static_cast<std::size_t>(n));
}

void cmcBuff::assign(const cmcBuff& other) {
    if (this != &other) assign(other.data(), other.length_);
}

void cmcBuff::fill(std::uint8_t value) {
    std::memset(data(), value, static_cast<std::size_t>(length_));
}

std::uint8_t& cmcBuff::at(std::int32_t i) {
    if (i < 0 || i >= length_) fatal("Out of cmcBuff element !");
    return data()[i];
}

std::uint8_t cmcBuff::at(std::int32_t i) const {
    if (i < 0 || i >= length_) fatal("Out of cmcBuff element !");
    return data()[i];
}

int cmcBuff::popFront() {
    // Returns int so -1 for empty cannot be confused with a byte value 0 to 255.
    if (length_ == 0) return -1;
    int value = data()[0];
    ++offset_;
    --length_;
    // Capacity is counted from the first live byte, so it shrinks with each consumed byte.
    --capacity_;
    if (offset_ > kCompactAfter) compact();
    return value;
}

void cmcBuff::compact() {
    replaceStorage(length_);
}

}  // namespace qx
