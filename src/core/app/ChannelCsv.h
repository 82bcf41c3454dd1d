#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/CsvText.h"
#include "formats/CtcssList.h"
#include "image/Eeprom.h"
#include "image/Kinds.h"

// Memory channels as the comma-separated channel plan that technicians keep
// in spreadsheets and exchange between programming tools: the common columns
// first, then columns of our own (Bank) that other readers ignore. A row's
// values map to and from the fields a channel's cells show; the text of the
// plan itself is CsvText's.
namespace qx {

namespace channelcsv {
// Nominal watts of power levels 1 (low), 2 (mid) and 3 (high), in tenths of a
// watt: the hand-held sets, then the mobile sets. Level 0 is taken as high.
inline constexpr int kHandHeldWatts10[] = {10, 25, 50};
inline constexpr int kMobileWatts10[] = {100, 250, 500};

// A shift of up to this many hertz is written as Duplex +/- with Offset the
// shift; a larger one as split with Offset the transmit frequency.
inline constexpr std::int64_t kLargestShift = 50000000;
}  // namespace channelcsv

// One refused row, or the reason why the whole plan was refused (line 0).
struct CsvDiagnostic {
    int line = 0;
    std::string column;
    std::string reason;
    // "line N: column: reason"
    std::string text() const;
};

// The channels of bank `bank` (0-127), or of every bank when it is -1, as
// plan text: UTF-8, CRLF line ends, a field quoted only when it must be.
// Channels without a receive frequency are left out; Location is the
// 1-based place in the bank and Bank the bank.
std::string exportChannelCsv(const cmcEeprom& image, ModelKind kind, const CtcssList& ctcss,
                             int bank = -1);

// The names of the channels in use of every bank, as the plan's Name column
// gives them, one a line in bank order; channels without a name left out.
std::string channelNameList(const cmcEeprom& image, ModelKind kind);

struct CsvImportOptions {
    int bank = -1;         // every row into this bank; -1: each row's Bank column (0 without)
    bool replace = false;  // empty each bank the plan fills before adding
};

struct CsvImportResult {
    int imported = 0;                    // channels added
    std::vector<CsvDiagnostic> refused;  // rows skipped, in line order
    // Set when nothing was changed at all: no header, a required column
    // missing, more channels than the radio holds.
    std::string failure;
    bool ok() const { return failure.empty(); }
};

// Adds the rows of `csv` as channels to the end of their banks, in Location
// order. A row that cannot be read is reported and skipped; the good rows are
// applied to a copy of the image that replaces `image` only when the whole
// plan went in, so a failed import leaves `image` as it was and a good one
// is a single change. `initial` gives the blank records new channels start
// from.
CsvImportResult importChannelCsv(cmcEeprom& image, const cmcEeprom& initial, ModelKind kind,
                                 const CtcssList& ctcss, std::string_view csv,
                                 const CsvImportOptions& options = {});

}  // namespace qx
