#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "image/CloneRange.h"
#include "image/Eeprom.h"
#include "image/FileResult.h"

namespace qx {

// Writes the EEPROM area of an image as a clone data file, or reads one into
// an image with every check of a valid file. One object per operation. Returns
// result codes and shows nothing: the caller shows exactly one message.
class FileImage {
public:
    // Approves the map revision before the first data line.
    using MapRevisionCheck = std::function<bool(std::int32_t revision)>;
    // Approves the header values; on refusal writes the result code to report.
    using HeaderCheck =
        std::function<bool(std::uint32_t modelCode, std::uint32_t extraCode, int& result)>;

    void setCommentMode(bool on) { commentMode_ = on; }
    void attach(cmcEeprom& image);
    void attach(cmcEeprom& image, std::int32_t start, std::int32_t end);

    void setModelCode(std::uint32_t v) { modelCode_ = v; }
    void setExtraCode(std::uint32_t v) { extraCode_ = v; }
    void setComment(const std::string& text) { comment_ = text; }
    void setMapRevision(std::int32_t v) { mapRevision_ = v; }
    void setMapRevisionCheck(MapRevisionCheck check) { mapRevisionCheck_ = std::move(check); }
    void setHeaderCheck(HeaderCheck check) { headerCheck_ = std::move(check); }

    // Replaces the file only when every byte was written: an existing file is
    // never left half-written or lost.
    int write(const std::string& path, const CloneRangeList& ranges);

    // Whether write() could replace or create the file now: the same checks
    // and the same temporary file beside it, removed again at once. Leaves
    // nothing behind; returns 0 or the code write() would fail with.
    int probeWrite(const std::string& path);

    // Reads into the attached image; with ranges, also runs the coverage
    // check. A failure leaves the image exactly as it was.
    int read(const std::string& path, const CloneRangeList* ranges = nullptr);

    // 0 when the bytes read are exactly the ranges; 8 when a byte outside was
    // read; 7 when one inside is missing.
    int coverageCheck(const CloneRangeList* ranges);

    // The system's reason (an errno value) for the last failure to open, read
    // or write the file; 0 when the file itself was at fault.
    int systemError() const { return systemError_; }
    // The line (counted from 1) a read refused the file at, for the user to
    // find it; 0 when no line was at fault.
    int failedLine() const { return failedLine_; }

    std::int32_t mapRevision() const { return mapRevision_; }
    std::uint32_t modelCodeRead() const { return modelCodeRead_; }
    std::uint32_t extraCodeRead() const { return extraCodeRead_; }
    bool covered(std::int32_t address) const;
    std::int32_t rangeStart() const { return rangeStart_; }
    std::int32_t rangeEnd() const { return rangeEnd_; }

private:
    int fail(int code, int error);
    int readLines(std::FILE* f);
    int parseDataLine(std::string_view line);
    static void setBits(std::vector<std::uint8_t>& bitmap, std::int32_t first, std::int32_t last);

    bool commentMode_ = true;
    cmcEeprom* image_ = nullptr;
    std::uint32_t modelCode_ = 0;
    std::uint32_t extraCode_ = 0;
    std::string comment_;
    std::int32_t bytesPerLine_ = 16;
    std::int32_t mapRevision_ = -1;
    MapRevisionCheck mapRevisionCheck_;
    HeaderCheck headerCheck_;
    std::int32_t rangeStart_ = 0;
    std::int32_t rangeEnd_ = -1;
    std::vector<std::uint8_t> expected_;
    std::vector<std::uint8_t> coverage_;
    std::uint32_t modelCodeRead_ = 0;
    std::uint32_t extraCodeRead_ = 0;
    int systemError_ = 0;
    int failedLine_ = 0;
};

}  // namespace qx
