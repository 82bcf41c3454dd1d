/*
 * Turns arbitrary bytes into text both stores accept, and builds the error reported for work a
 * stop signal ended.
 */
#include "archive/SqlConnection.h"

#include "common/Utf8.h"

namespace qx {

std::string storableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8Width(text, i);
        const auto c = static_cast<unsigned char>(text[i]);
        // Multi-byte widths are whole characters; lone bytes below 0x80 are ASCII, kept unless
        // NUL.
        if (n > 1 || c < 0x80) {
            if (c != 0) out.append(text.substr(i, n));
        } else {
            appendByteAsCodePoint(out, c);
        }
        i += n;
    }
    return out;
}

SqlError stoppedError() {
    return SqlError("stopped before the archive answered", true);
}

}  // namespace qx
