#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/Fatal.h"

// What every fuzz target shares: the one entry point, a way to tell a finding
// from a designed failure, and a reader of the raw bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace qx::fuzz {

// A property of the target does not hold: the input is a finding. abort()
// makes the fuzzer keep the input and the replay test fail.
[[noreturn]] inline void finding(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::qx::fuzz::finding(#cond, __FILE__, __LINE__))

// A fatal error that the program ends on by design (a broken overlay):
// thrown so that the next input can run in the same process.
struct Fatal : std::runtime_error {
    explicit Fatal(const std::string& text) : std::runtime_error(text) {}
};

// While alive, fatal errors throw Fatal instead of ending the process.
class FatalThrows {
public:
    FatalThrows()
        : previous_(setFatalHandler(
              [](const std::string&, const std::string& text) { throw Fatal(text); })) {}
    ~FatalThrows() { setFatalHandler(previous_); }
    FatalThrows(const FatalThrows&) = delete;
    FatalThrows& operator=(const FatalThrows&) = delete;

private:
    FatalHandler previous_;
};

// Where a fatal error is a program fault (outside the image, a missing table
// entry), it is a finding.
inline void fatalIsFinding() {
    static const bool once = [] {
        setFatalHandler([](const std::string&, const std::string& text) {
            std::fprintf(stderr, "fatal error: %s\n", text.c_str());
            std::abort();
        });
        return true;
    }();
    (void)once;
}

// Takes the input apart front to back; past the end everything reads as 0
// or empty.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    std::size_t left() const { return size_ - at_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t word() { return std::uint16_t(byte() << 8 | byte()); }
    std::string_view take(std::size_t n) {
        n = n < left() ? n : left();
        std::string_view s(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return s;
    }
    std::string_view rest() { return take(left()); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace qx::fuzz
