#include <cstdio>
#include <cstdlib>

#include "app/FileCommands.h"
#include "cli/Commands.h"
#include "cli/Text.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "image/ModelCheck.h"
#include "overlay/GTex.h"

namespace qx::cli {
namespace {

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
    int systemError = 0;
    int code = openCloneFile(path, image, newerDataLockedOut(ctx.texts), &info, &systemError);
    if (code != kFileOk) {
        reportFileResult(ctx, path, code, systemError);
        return code;
    }

    const unsigned start = image.GetWord(place::kPackedStart);
    const unsigned end = unsigned(packedEnd(image));
    std::printf("OK\n");
    std::printf("file              %s\n", path.c_str());
    std::printf("header            model code %04X, extra code %04X\n", info.modelCode,
                info.extraCode);
    if (info.mapRevision < 0)
        std::printf("map revision      none\n");
    else
        std::printf("map revision      %d\n", info.mapRevision);
    std::printf("radio identifier  %04X, format %u\n", image.GetWord(place::kRadioId),
                image.GetByte(place::kFormatByte));
    std::printf("maker text        %s\n", makerText(image).c_str());
    std::printf("model code        %04X\n", image.GetWord(place::kModelCode));
    std::printf("data revision     %u\n", image.GetByte(place::kDataRevision));
    std::printf("packed blocks     0x%04X-0x%04X (%u bytes)\n", start, end,
                end > start ? end - start : 0u);
    std::printf("free EEPROM       %d bytes\n", freeEepromBytes(image));
    std::printf("strict check      %s\n",
                modelCheck(image, true) ? "passed (a radio would accept it)" : "failed");
    return kFileOk;
}

}  // namespace qx::cli
