#pragma once

#include <map>
#include <string>
#include <vector>

#include "image/MemoryMap.h"
#include "overlay/CellParser.h"
#include "overlay/Font.h"
#include "overlay/GTex.h"
#include "overlay/LayoutEnv.h"

namespace qx::test {

// An overlay held in memory: the given lines, closed by "#End_Of_Ovl", read
// through a line-array text table that also serves the cell models.
struct MemoryOverlay {
    explicit MemoryOverlay(std::vector<std::string> l) : lines(std::move(l)), parser(texts) {
        lines.push_back("#End_Of_Ovl");
        texts.setLineSource(&lines);
    }
    std::vector<std::string> lines;
    cmcGTex texts;
    CellParser parser;
};

// Directive conditions of a chosen variant and image bytes (0 unless set).
struct FakeConditions : LayoutConditions {
    ModelKind kind = ModelKind::Lmr;
    std::map<std::int64_t, std::uint8_t> bytes;
    ModelKind modelKind() const override { return kind; }
    std::uint8_t imageByte(std::int64_t address) const override {
        auto it = bytes.find(address);
        return it == bytes.end() ? 0 : it->second;
    }
};

// Fixed-width text: 10 pixels a byte (12 when bold), a line as high as the
// font's character height. Counts the lines it measured.
struct FakeMeasure : TextMeasure {
    int calls = 0;
    Extent lineExtent(const Font& font, std::string_view line) override {
        ++calls;
        const int h = font.height < 0 ? -font.height : font.height;
        return {static_cast<int>(line.size()) * (font.bold() ? 12 : 10), h};
    }
};

}  // namespace qx::test
