/*
 * Moves one record's fields between the bound byte image and a typed value store (ints, texts,
 * tones). load resolves where each part of the record kind's layout lies for an index, decodes
 * every field whose pieces are all present, and derives a status. store encodes those values back
 * and sets changed_ once any encoded byte differs. rebind points at another image and re-resolves
 * the places, so bank and group positions follow that image. Values are only meaningful after
 * load, and store does nothing until a load has succeeded.
 */
#include "image/FieldAccess.h"

#include <algorithm>
#include <cstring>

#include "common/Fatal.h"
#include "image/Banks.h"

namespace qx {

using fields::Enc;
using fields::FieldDef;
using fields::KindLayout;
using fields::Piece;
using fields::Shape;

namespace {

// Range reported for a kind without a layout.
constexpr int kUnknownKindLast = 100000000;

// Widths of 32 or more return all ones, because shifting 1u by 32 is undefined; width 4 gives 0xF.
std::uint32_t widthMask(int width) {
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
}

// Where the record of a Record or Bitmap part lies for `index`, or -1 outside
// the block.
int recordNumber(const fields::PartDef& part, int index) {
    // With offset -1 and count 128: index 0 gives -1, index 1 gives record 0, and index 128 gives
    // record 127.
    const int n = index + part.offset;
    return n >= 0 && n < part.count ? n : -1;
}

// Only non-optional Record and Bitmap parts limit the index; bank bitmaps, group records and image
// parts never refuse one.
bool requiredPartsInRange(const KindLayout& layout, int index) {
    for (const fields::PartDef& part : layout.parts) {
        const bool indexed = part.shape == Shape::Record || part.shape == Shape::Bitmap;
        if (indexed && !part.optional && recordNumber(part, index) < 0) return false;
    }
    return true;
}

}  // namespace

void FieldAccess::Values::clear() {
    ints.fill(0);
    for (std::string& t : texts)
        t.clear();
    tones.fill(ToneSetting{});
}

void FieldAccess::rebind(std::uint8_t* bytes) {
    bytes_ = bytes;
    changed_ = false;
    // Bank and group places follow the bound image's counts.
    const KindLayout* layout = fields::layoutOf(kind_);
    // A record survives a rebind only if one was loaded and its places still resolve in the new
    // bytes.
    hasRecord_ = hasRecord_ && layout && bytes_ && resolve(*layout, index_, places_);
}

std::pair<int, int> FieldAccess::indexRange(RecordKind kind) {
    const KindLayout* layout = fields::layoutOf(kind);
    return layout ? std::pair{layout->first, layout->last} : std::pair{0, kUnknownKindLast};
}

int FieldAccess::kindAttribute(RecordKind kind) {
    const KindLayout* layout = fields::layoutOf(kind);
    return layout ? layout->attribute : 0;
}

bool FieldAccess::canLoad(RecordKind kind, int index) {
    const KindLayout* layout = fields::layoutOf(kind);
    if (!layout) return false;
    // Layouts with parts ignore first and last; their range comes from the parts' record numbers.
    if (layout->parts.empty()) return index >= layout->first && index <= layout->last;
    return requiredPartsInRange(*layout, index);
}

// places[i] matches layout.parts[i], so a piece's part number indexes both.
bool FieldAccess::resolve(const KindLayout& layout, int index, Places& places) const {
    if (!canLoad(kind_, index)) return false;
    for (size_t i = 0; i < layout.parts.size(); ++i) {
        const fields::PartDef& part = layout.parts[i];
        Place& place = places[i];
        place = Place{};
        switch (part.shape) {
            case Shape::Record:
                place.number = recordNumber(part, index);
                place.present = place.number >= 0;
                // Computed even when the number is -1; present stays false, so no field reads it.
                place.address = part.base + part.stride * place.number;
                break;
            case Shape::Bitmap:
            case Shape::BankBitmap:
                place.number = part.shape == Shape::Bitmap ? recordNumber(part, index)
                                                           : bankOfSlot(bytes_, index);
                place.present = place.number >= 0 && place.number < part.count;
                // Bits run high bit first: number 10 gives byte base + 1 and bit 5.
                place.address = part.base + place.number / 8;
                place.bit = static_cast<std::uint8_t>(7 - place.number % 8);
                break;
            case Shape::GroupRecord:
                place.number = groupOfRepeater(bytes_, index);
                // Presence depends only on the group number being below the part's count.
                place.present = place.number < part.count;
                place.address = part.base + part.stride * place.number;
                break;
            case Shape::Image:
                // The place is left at its default, so the pieces' byte offsets stand as they are.
                place.present = true;
                break;
        }
    }
    return true;
}

void FieldAccess::load(RecordKind kind, int index) {
    kind_ = kind;
    index_ = index;
    status_ = 0;
    hasRecord_ = false;
    // Cleared first, so a failed load leaves hasRecord_ false and every value zero or empty.
    values_.clear();
    const KindLayout* layout = fields::layoutOf(kind);
    if (!layout || !bytes_ || !resolve(*layout, index, places_)) return;
    hasRecord_ = true;
    for (const FieldDef& f : layout->fields)
        if (piecesPresent(f)) decode(f);
    computeStatus(*layout);
}

void FieldAccess::store() {
    const KindLayout* layout = fields::layoutOf(kind_);
    if (!layout || !bytes_ || !hasRecord_) return;
    for (const FieldDef& f : layout->fields)
        if (piecesPresent(f)) encodeTracked(f);
}

void FieldAccess::storeAndReload() {
    store();
    // Reloading shows what encoding actually kept, such as a clamped Bcd4 value or a NonZero byte
    // left as stored.
    reload();
}

void FieldAccess::reload() {
    load(kind_, index_);
}

void FieldAccess::computeStatus(const KindLayout& layout) {
    switch (layout.status) {
        case fields::StatusRule::Always:
            status_ = kInUse;
            break;
        case fields::StatusRule::Channel: {
            const bool conventional = value(FieldId::Mch_FreqR) != 0;
            const bool group = value(FieldId::Grp_RxId) != 0;
            // A group bank's channels count by their LTR group data.
            const bool groupBank = value(FieldId::Mch_BankFlagB) != 0;
            // A normal bank with a frequency gives kInUse|kActive. A group bank with a frequency
            // but group 0 gives kInUse only.
            status_ = (conventional || group ? kInUse : 0) |
                      ((groupBank ? group : conventional) ? kActive : 0);
            break;
        }
        case fields::StatusRule::Repeater:
            status_ = value(FieldId::Rpt_FreqR) != 0 ? kInUse : 0;
            break;
    }
}

std::int32_t FieldAccess::addressOf(const Piece& piece) const {
    return places_[piece.part].address + piece.byte;
}

bool FieldAccess::piecesPresent(const FieldDef& f) const {
    for (int i = 0; i < f.pieceCount; ++i)
        if (!places_[f.pieces[static_cast<size_t>(i)].part].present) return false;
    return true;
}

void FieldAccess::decode(const FieldDef& f) {
    const Piece& p = f.pieces[0];
    const std::uint8_t* at = f.pieceCount > 0 ? bytes_ + addressOf(p) : nullptr;
    switch (f.enc) {
        case Enc::Bits: {
            std::int64_t v = 0;
            for (int i = 0; i < f.pieceCount; ++i) {
                const Piece& q = f.pieces[static_cast<size_t>(i)];
                // kIndexedBit takes the bit from the part's resolved place, so a bitmap field
                // reads its own record's bit.
                const int shift = q.shift == fields::kIndexedBit ? places_[q.part].bit : q.shift;
                v |= std::int64_t{codec::readBits(bytes_ + addressOf(q), q.bytes, shift, q.width)}
                     << q.valueShift;
            }
            values_.ints[static_cast<size_t>(fields::slotOf(f.id))] = v;
            return;
        }
        case Enc::Frequency:
            setValue(f.id, codec::decodeFrequency(at));
            return;
        case Enc::Text:
            setText(f.id, codec::decodeText(at, p.bytes));
            return;
        case Enc::Bytes:
            setText(f.id, codec::decodeBytes(at, p.bytes));
            return;
        case Enc::Digits:
            // Two digits per byte: 4 bytes hold 8 digits.
            setText(f.id, codec::decodeDigits(at, 2 * p.bytes));
            return;
        case Enc::Bcd4:
            setValue(f.id, codec::decodeBcd4(at));
            return;
        case Enc::Tone:
            setTone(f.id, codec::decodeTone(at));
            return;
        case Enc::NonZero:
            setValue(f.id, *at != 0);
            return;
        case Enc::Constant:
            setValue(f.id, f.constant);
            return;
        case Enc::Mark:
            // Set when the big-endian word at the place holds this record's index.
            setValue(f.id, codec::readBe(at, 2) == std::uint32_t(index_));
            return;
        case Enc::MarkEnabled: {
            const bool enabled = codec::readBits(bytes_ + addressOf(f.aux), 1, f.aux.shift, 1);
            setValue(f.id, enabled && codec::readBe(at, 2) == std::uint32_t(index_));
            return;
        }
        case Enc::GroupMark: {
            const int group = places_[p.part].number;
            // The byte holds a 1-based position in the group; if the group's first repeater is 40,
            // index 42 matches 3.
            setValue(f.id, *at == index_ - firstRepeater(bytes_, group) + 1);
            return;
        }
        case Enc::SetNibble:
            setValue(f.id, (*at & 0x0F) != 0x0F);
            return;
    }
}

void FieldAccess::encode(const FieldDef& f) {
    const Piece& p = f.pieces[0];
    std::uint8_t* at = f.pieceCount > 0 ? bytes_ + addressOf(p) : nullptr;
    const auto v = [&] { return value(f.id); };
    switch (f.enc) {
        case Enc::Bits:
            for (int i = 0; i < f.pieceCount; ++i) {
                const Piece& q = f.pieces[static_cast<size_t>(i)];
                const int shift = q.shift == fields::kIndexedBit ? places_[q.part].bit : q.shift;
                const auto bits =
                    static_cast<std::uint32_t>(v() >> q.valueShift) & widthMask(q.width);
                codec::writeBits(bytes_ + addressOf(q), q.bytes, shift, q.width, bits);
            }
            return;
        case Enc::Frequency:
            codec::encodeFrequency(at, v());
            return;
        case Enc::Text: {
            const bool blank = codec::encodeText(at, p.bytes, text(f.id));
            // The aux bit receives encodeText's result for whether the text was blank.
            if (f.hasAux) codec::writeBits(bytes_ + addressOf(f.aux), 1, f.aux.shift, 1, blank);
            return;
        }
        case Enc::Bytes:
            codec::encodeBytes(at, p.bytes, text(f.id));
            return;
        case Enc::Digits:
            codec::encodeDigits(at, 2 * p.bytes, text(f.id));
            return;
        case Enc::Bcd4:
            codec::encodeBcd4(at, static_cast<int>(std::clamp<std::int64_t>(v(), -1, 0xFFFF)));
            return;
        case Enc::Tone:
            codec::encodeTone(at, tone(f.id));
            return;
        case Enc::NonZero:
            // Keep the stored non-zero value unless the flag itself changes.
            if ((*at != 0) != (v() != 0)) *at = v() != 0 ? 1 : 0;
            return;
        case Enc::Constant:
            return;
        case Enc::Mark:
            // Clearing a mark leaves the place alone: a mark moves by being set elsewhere.
            if (v() != 0) codec::writeBe(at, 2, static_cast<std::uint32_t>(index_));
            return;
        case Enc::MarkEnabled: {
            std::uint8_t* enable = bytes_ + addressOf(f.aux);
            if (v() != 0) {
                codec::writeBe(at, 2, static_cast<std::uint32_t>(index_));
                codec::writeBits(enable, 1, f.aux.shift, 1, 1);
            } else if (codec::readBe(at, 2) == static_cast<std::uint32_t>(index_)) {
                // Only the channel that holds the mark may switch it off.
                codec::writeBits(enable, 1, f.aux.shift, 1, 0);
            }
            return;
        }
        case Enc::GroupMark:
            if (v() != 0) {
                const int position = index_ - firstRepeater(bytes_, places_[p.part].number) + 1;
                // Positions outside 1 to 255 leave the byte alone, as does clearing the value.
                if (position >= 1 && position <= 0xFF) *at = static_cast<std::uint8_t>(position);
            }
            return;
        case Enc::SetNibble: {
            // The high nibble holds the place number's low four bits; the low nibble repeats them
            // when set and is 0xF when clear. Number 0x13 gives 0x33 or 0x3F.
            const int n = places_[p.part].number & 0x0F;
            *at = static_cast<std::uint8_t>((n << 4) | (v() != 0 ? n : 0x0F));
            return;
        }
    }
}

// Encodes one field and notes whether the image changed under it.
void FieldAccess::encodeTracked(const FieldDef& f) {
    struct Span {
        std::int32_t address;
        int n;
    };
    // One span per piece plus one for the aux bit's byte.
    std::array<Span, fields::kMaxPieces + 1> spans{};
    int count = 0;
    for (int i = 0; i < f.pieceCount; ++i) {
        const Piece& q = f.pieces[static_cast<size_t>(i)];
        spans[static_cast<size_t>(count++)] = {addressOf(q), q.bytes};
    }
    if (f.hasAux) spans[static_cast<size_t>(count++)] = {addressOf(f.aux), 1};

    std::array<std::uint8_t, 64> before{};
    size_t used = 0;
    for (int i = 0; i < count; ++i) {
        const Span& s = spans[static_cast<size_t>(i)];
        std::memcpy(before.data() + used, bytes_ + s.address, static_cast<size_t>(s.n));
        used += static_cast<size_t>(s.n);
    }
    encode(f);
    // Once a change is known, later fields skip the comparison.
    if (changed_) return;
    used = 0;
    for (int i = 0; i < count && !changed_; ++i) {
        const Span& s = spans[static_cast<size_t>(i)];
        changed_ = std::memcmp(before.data() + used, bytes_ + s.address, size_t(s.n)) != 0;
        used += static_cast<size_t>(s.n);
    }
}

int FieldAccess::slot(FieldId id, FieldType type) const {
    // Reading a field through the wrong type ends the process.
    if (fields::typeOf(id) != type)
        fatal(std::string("Field access of the wrong type (") + fields::nameOf(id) + ").");
    return fields::slotOf(id);
}

std::int64_t FieldAccess::value(FieldId id) const {
    return values_.ints[static_cast<size_t>(slot(id, FieldType::Int))];
}

void FieldAccess::setValue(FieldId id, std::int64_t value) {
    values_.ints[static_cast<size_t>(slot(id, FieldType::Int))] = value;
}

const std::string& FieldAccess::text(FieldId id) const {
    return values_.texts[static_cast<size_t>(slot(id, FieldType::Text))];
}

void FieldAccess::setText(FieldId id, std::string_view text) {
    values_.texts[static_cast<size_t>(slot(id, FieldType::Text))] = text;
}

const ToneSetting& FieldAccess::tone(FieldId id) const {
    return values_.tones[static_cast<size_t>(slot(id, FieldType::Tone))];
}

void FieldAccess::setTone(FieldId id, const ToneSetting& tone) {
    values_.tones[static_cast<size_t>(slot(id, FieldType::Tone))] = tone;
}

}  // namespace qx
