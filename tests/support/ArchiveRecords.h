#pragma once

// Records for the archive's tests, made alike by every test that keeps them.
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "archive/Store.h"

namespace qx::test {

// An image from a seed: mostly blank, as a radio's memory is, so that
// compression has work, and another for every seed.
inline std::vector<std::uint8_t> seededImage(unsigned seed, std::size_t size = 4096) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = i % 7 == 0 ? std::uint8_t(rng()) : 0xFF;
    return out;
}

// A moment `minute` minutes after a fixed one in March 2026.
inline ArchiveTime minuteAt(int minute) {
    return ArchiveTime(std::chrono::milliseconds(1773500000000LL)) + std::chrono::minutes(minute);
}

// A version of the radio of `serial` with the image of `seed`, made at
// `minute` by bench-1 through one port, stamped.
inline Version seededVersion(const std::string& serial, VersionKind kind, unsigned seed,
                             int minute) {
    Version v;
    v.serial = serial;
    v.model = "LMR";
    v.kind = kind;
    v.image = seededImage(seed);
    v.time = minuteAt(minute);
    v.bench = "bench-1";
    v.port = "usb-FTDI_A1-if00";
    stampHere(v);
    return v;
}

}  // namespace qx::test
