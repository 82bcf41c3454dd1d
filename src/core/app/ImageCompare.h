#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "overlay/SheetDescriptor.h"

namespace qx {

class Document;

// One setting that differs between two images, named as its sheet names it.
struct SettingDifference {
    enum class Kind : std::uint8_t {
        Changed,  // the cell shows another text
        Added,    // a record (channel, repeater) only the other image holds
        Removed,  // a record only this image holds
    };
    Kind kind = Kind::Changed;
    std::string sheet;         // the descriptor of the sheet that shows it
    std::string sheetCaption;  // the tree node's caption
    int bank = -1;             // the bank or repeater group the sheet shows; -1 for none
    // Where the cell stands on its sheet: in this image's layout, or for an
    // added record in the other's.
    int col = -1;
    int row = -1;
    std::string rowLabel;  // the record's label ("2-  5") or the setting's caption
    std::string column;    // the caption over the column; empty for a whole record
    std::string item;      // the item's name, as qxr get and set take it
    std::string before;    // the text this image's cell shows ("" for an added record)
    std::string after;     // the other image's ("" for a removed record)
};

// A run of bytes that differ where no compared cell reads them: bytes
// between the fields, maker-only settings, the packed data.
struct UnshownBytes {
    std::int32_t first = 0;
    std::int32_t last = 0;  // inclusive
    int count = 0;          // differing bytes in the run
};

struct ImageComparison {
    // Set when the two cannot be compared (another model family); says why
    // in the user's words.
    std::string refusal;
    std::vector<SettingDifference> differences;  // sheet by sheet, in tree order
    std::vector<UnshownBytes> unshown;           // in address order
    int unshownBytes = 0;
    // The differing bytes above the used end of both images: memory the
    // radio does not use, which a read receives erased and a write of
    // either leaves as it was (but for padding). No difference, and in no
    // count above; told apart so that a list of bytes can name it.
    UnshownBytes unused;  // count 0 when none differ

    bool refused() const { return !refusal.empty(); }
    bool equal() const { return !refused() && differences.empty() && unshownBytes == 0; }
};

struct CompareOptions {
    // Only the sheet of this layout key; empty for every sheet a user opens.
    std::string sheetKey;
    // Of a channel or repeater site sheet, only this bank or group; -1 for
    // every one.
    int bank = -1;
    // Only where the differences of this one sheet stand (the grid's
    // marks): no tree is walked, no cell named, no byte summarised.
    std::optional<SheetDescriptor> placesOn;
};

// Every setting of `other` that differs from `mine`, compared through the
// cells of every sheet a user opens (outside maker mode) as each document's
// own sheets show them. Records of banks and repeater groups are matched by
// their content, so that one inserted channel is one added row. A setting
// shown on several sheets is told once, on the first. Both documents must be
// of one model family.
ImageComparison compareImages(Document& mine, Document& other, const CompareOptions& options = {});

// How many settings `image` holds otherwise than the clone data file at
// `path`, opened as File Open opens it: what writing `image` changes in the
// radio whose read that file keeps. -1 when the file cannot be opened or is
// of another model family.
int settingsChangedFrom(const std::string& path, Document& image);
// How many settings `after` holds otherwise than `before`; -1 for images of
// two model families.
int settingsChanged(Document& before, Document& after);

// settingsChanged for many pairs of images in a row, as a radio's history
// counts what each version changed, at a fraction of its cost: the same
// count for every pair. The sheets' layouts are kept from pair to pair, and
// of a pair only the sheets that read bytes which differ are compared: the
// channel banks and repeater groups whose records differ, the settings
// sheets when anything else does.
class SettingChangeCounter {
public:
    SettingChangeCounter();
    ~SettingChangeCounter();
    SettingChangeCounter(const SettingChangeCounter&) = delete;
    SettingChangeCounter& operator=(const SettingChangeCounter&) = delete;

    int count(Document& before, Document& after);

    class KeptLayouts;  // the counter's own

private:
    std::unique_ptr<KeptLayouts> layouts_;
};

// The text of a difference's kind for lists and files: "changed", "added",
// "removed".
const char* differenceKindName(SettingDifference::Kind kind);

// What a comparison comes to in one line: "The images hold the same
// settings.", "3 settings differ; 12 bytes that no cell shows differ as
// well." or why the two cannot be compared.
std::string comparisonSummary(const ImageComparison& comparison);

// A comparison as a short report for the customer, to be printed: a title
// naming both images, the summary, and a line a difference ("Common /
// Time-out timer (s): 60.000 -> 120.000"), the texts each on one line.
struct ComparisonReport {
    std::string title;
    std::vector<std::string> lines;
};
ComparisonReport comparisonReport(const ImageComparison& comparison, const std::string& mineName,
                                  const std::string& otherName);

}  // namespace qx
