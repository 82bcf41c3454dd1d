/*
 * Maps the maker's EEPROM view onto image addresses, then shows and edits the bytes there. Both
 * item handlers turn a row and column into an address with eepromViewAddress. The address cell
 * shows the first address of its row in hexadecimal. The byte cell shows the image byte as two hex
 * digits, and writes a changed byte back through setPackedByte. When that write fails, the cell is
 * refused and shows the byte the image still holds.
 */
#include "items/EepromView.h"

#include "formats/Identifiers.h"
#include "formats/TextNumbers.h"
#include "image/Eeprom.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "items/AppOperations.h"
#include "items/ItemScope.h"
#include "overlay/ItemIds.h"

namespace qx {

std::int32_t eepromViewAddress(int record, int column) {
    if (record < 0 || column < 0 || column >= kEepromViewColumns) return -1;
    // The product is taken in 64 bits so that a large record number cannot overflow. For example,
    // record 3, column 5 gives 3 × 16 + 5 = 53 (0x35).
    const std::int64_t address = std::int64_t{record} * kEepromViewColumns + column;
    // An address at or past kEepromSize falls outside the area and gives -1.
    return address < place::kEepromSize ? static_cast<std::int32_t>(address) : -1;
}

bool isEepromViewByte(int item) {
    return item >= item::CL_EeDebugWin_0 && item <= item::CL_EeDebugWin_F;
}

namespace items {

void eepromAddressItem(ItemCall& call) {
    const std::int32_t address = eepromViewAddress(call.cell.record, 0);
    // A row past the EEPROM area shows an empty cell with the default ReadOnly refusal.
    if (address < 0) return call.noInput("");
    std::string text;
    textnum::assignFormat(text, "%04X", static_cast<unsigned>(address));
    call.noInput(text);
}

void eepromByteItem(ItemCall& call) {
    ItemScope& s = call.scope;
    const int column = call.cell.item - item::CL_EeDebugWin_0;
    const std::int32_t address = eepromViewAddress(call.cell.record, column);
    // An address inside the EEPROM area can still lie past this image's size; such a cell is
    // refused as NotOnModel.
    if (address < 0 || address >= s.image.size()) return call.noInput("", Refusal::NotOnModel);
    std::int64_t value = s.image.GetByte(address);
    // When formatHexId reports no change, the answer it wrote is already complete, so nothing is
    // packed.
    if (!formatHexId(call.out, value, {0, 0xFF, 2, true})) return;
    // On failure the text is rewritten from the image, so the cell shows the byte the image still
    // holds and not the typed one.
    if (!setPackedByte(s.image, s.app.modelKind(), address, static_cast<std::uint8_t>(value))) {
        call.out.verdict = Verdict::Refused;
        call.out.refusal = Refusal::NoRoom;
        textnum::assignFormat(call.out.text, "%02X",
                              static_cast<unsigned>(s.image.GetByte(address)));
        return;
    }
    // Packing may have moved any byte of the area, and every sheet reads the
    // working area.
    call.out.refresh |= kRefreshAll;
}

}  // namespace items
}  // namespace qx
