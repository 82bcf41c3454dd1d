/*
 * Turns model and record kinds into their names and back, using name tables built from the same
 * kind lists as the enums, indexed by kind number.
 */
#include "image/Kinds.h"

#include <strings.h>

#include <string>

namespace qx {

namespace {

constexpr const char* kShortNames[kModelKindCount] = {
#define QX_MODEL_KIND_NAME(name) #name,
    QX_MODEL_KINDS(QX_MODEL_KIND_NAME)
#undef QX_MODEL_KIND_NAME
};

// Index 0 holds None, so record kind number n sits at index n.
constexpr std::string_view kRecordKindNames[kRecordKindCount + 1] = {
    "None",
#define QX_RECORD_KIND_NAME(name, number) #name,
    QX_RECORD_KINDS(QX_RECORD_KIND_NAME)
#undef QX_RECORD_KIND_NAME
};

// The list gives the numbers; the tables above rely on them running on.
constexpr bool recordKindsRunOn() {
    int next = 1;
    for (RecordKind k : allRecordKinds())
        if (numberOf(k) != next++) return false;
    return true;
}
static_assert(recordKindsRunOn(), "record kinds must be numbered 1, 2, ... without gaps");

}  // namespace

const char* kindShortName(ModelKind kind) {
    return kShortNames[numberOf(modelKindFromNumber(numberOf(kind)))];
}

std::optional<ModelKind> kindFromShortName(std::string_view name) {
    // Copied into a std::string because strcasecmp needs a terminated string; matching ignores
    // case and returns the first kind found.
    const std::string wanted(name);
    for (ModelKind k : allModelKinds())
        if (::strcasecmp(wanted.c_str(), kindShortName(k)) == 0) return k;
    return std::nullopt;
}

std::string_view recordKindName(RecordKind kind) {
    const int n = numberOf(kind);
    // Numbers outside 0..kRecordKindCount give "?".
    return n >= 0 && n <= kRecordKindCount ? kRecordKindNames[n] : "?";
}

}  // namespace qx
