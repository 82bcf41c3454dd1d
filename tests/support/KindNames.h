#pragma once

#include <ostream>

#include "image/Kinds.h"

// Kinds by name in test messages and failed expectations.
namespace qx {

inline std::ostream& operator<<(std::ostream& out, ModelKind kind) {
    return out << kindShortName(kind);
}

inline std::ostream& operator<<(std::ostream& out, ModelFamily family) {
    return out << "family " << numberOf(family);
}

inline std::ostream& operator<<(std::ostream& out, RecordKind kind) {
    return out << recordKindName(kind);
}

}  // namespace qx
