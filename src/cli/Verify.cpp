/*
 * Implements the verify command. It opens a clone data file with the same open routine that file
 * loading uses. On failure, the file result code is shown and returned as the exit status. On
 * success, one FieldReport collects the header codes, map revision, identifier and format, maker
 * text, model code, data revision, packed block range, free EEPROM and a strict model check, and
 * prints them as text or as one JSON object.
 */
#include <cstdio>
#include <cstdlib>

#include "app/FileCommands.h"
#include "app/FileMessages.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/Text.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "image/ModelCheck.h"
#include "overlay/GTex.h"

namespace qx::cli {
namespace {

// Reads the fixed-length field byte by byte and keeps its trailing blanks, unlike escapedTrimmed.
// It escapes the result because the bytes come straight from the file.
std::string makerText(const cmcEeprom& image) {
    std::string s;
    for (int i = 0; i < place::kMakerTextLength; ++i)
        s.push_back(char(image.GetByte(place::kMakerText + i)));
    return escapedText(s);
}

}  // namespace

int runVerify(Context& ctx) {
    const std::string& path = ctx.args.operands[0];
    cmcEeprom image;
    OpenedFile info;
    // The problem record starts with code 0 and the path. openCloneFile fills in the system error
    // and line, so that showFileProblem can name them.
    FileProblem problem{0, path, 0, 0};
    problem.code = openCloneFile(path, image, newerDataLockedOut(ctx.texts), &info,
                                 &problem.systemError, &problem.line);
    if (problem.code != kFileOk) {
        showFileProblem(ctx.screen, ctx.texts, problem);
        // The file result code doubles as the process exit status.
        return problem.code;
    }

    const unsigned start = image.GetWord(place::kPackedStart);
    const unsigned end = unsigned(packedEnd(image));
    // This guards against unsigned wrap. A start of 0x0200 with an end of 0x0100 reports 0 bytes,
    // not a number near four billion.
    const unsigned packedBytes = end > start ? end - start : 0u;
    // The strict result only chooses the wording of the last entry; the exit status stays kFileOk
    // either way.
    const bool strict = modelCheck(image, true);
    FieldReport r(ctx.args.has("json"));
    r.addText("OK\n");
    r.addJson("ok", true);
    r.add("file", "file", path);
    r.add("header", "header",
          "model code " + hex(info.modelCode, 4) + ", extra code " + hex(info.extraCode, 4),
          Json::object()
              .set("model_code", hex(info.modelCode, 4))
              .set("extra_code", hex(info.extraCode, 4)));
    // A negative map revision means the file has none. It prints as "none" in text and as a
    // default-constructed Json value in JSON.
    r.add("map revision", "map_revision",
          info.mapRevision < 0 ? "none" : std::to_string(info.mapRevision),
          info.mapRevision < 0 ? Json() : Json(info.mapRevision));
    const unsigned radioId = image.GetWord(place::kRadioId),
                   format = image.GetByte(place::kFormatByte);
    r.add("radio identifier", "radio_identifier",
          hex(radioId, 4) + ", format " + std::to_string(format),
          Json::object().set("identifier", hex(radioId, 4)).set("format", format));
    r.add("maker text", "maker_text", makerText(image));
    r.add("model code", "model_code", hex(image.GetWord(place::kModelCode), 4));
    const unsigned revision = image.GetByte(place::kDataRevision);
    r.add("data revision", "data_revision", std::to_string(revision), Json(revision));
    r.add(
        "packed blocks", "packed_blocks",
        "0x" + hex(start, 4) + "-0x" + hex(end, 4) + " (" + std::to_string(packedBytes) + " bytes)",
        Json::object()
            .set("start", "0x" + hex(start, 4))
            .set("end", "0x" + hex(end, 4))
            .set("bytes", packedBytes));
    const int free = freeEepromBytes(image);
    r.add("free EEPROM", "free_eeprom_bytes", std::to_string(free) + " bytes", Json(free));
    r.add("strict check", "strict_check", strict ? "passed (a radio would accept it)" : "failed",
          Json(strict ? "passed" : "failed"));
    r.print();
    return kFileOk;
}

}  // namespace qx::cli
