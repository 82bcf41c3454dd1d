// qxr export and qxr import: channel plans as comma-separated text.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/ChannelCsv.h"
#include "app/FileCommands.h"
#include "app/FileMessages.h"
#include "cli/Commands.h"
#include "cli/OpenImage.h"
#include "cli/Text.h"
#include "common/AtomicFile.h"
#include "formats/CtcssList.h"
#include "image/Banks.h"
#include "image/FileResult.h"
#include "image/MemoryMap.h"
#include "overlay/GTex.h"

namespace qx::cli {
namespace {

// The --bank value, counted from 1 as the sheets count banks: the bank, -1
// when not given, -2 when it is no bank.
int bankOption(const Context& ctx) {
    if (!ctx.args.has("bank")) return -1;
    const std::string text = ctx.args.value("bank");
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return -2;
    const int bank = bankOfNumber(std::stol(text));
    return bank < kBanks ? bank : -2;
}

bool readWhole(const std::string& path, std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        text.append(buffer, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

int runExport(Context& ctx) {
    const int bank = bankOption(ctx);
    if (bank == -2)
        return usageError(ctx.command, "--bank '" + ctx.args.value("bank") + "' is no bank 1-128");
    OpenedImage opened(ctx);
    if (int code = opened.open(ctx.args.operands[0])) return code;
    const CtcssList ctcss = CtcssList::load(ctx.texts);
    const std::string csv =
        exportChannelCsv(opened.images.main(), opened.models.kind(), ctcss, bank);
    const std::string output = ctx.args.value("output");
    if (const FileWrite written = writeFileAtomically(output, csv); !written) {
        std::fprintf(stderr, "qxr: cannot write %s: %s\n", output.c_str(),
                     std::strerror(written.error));
        return kExitCannotCreate;
    }
    int rows = -1;
    for (char c : csv)
        rows += c == '\n' ? 1 : 0;
    std::printf("%s: %d channel%s\n", output.c_str(), rows, rows == 1 ? "" : "s");
    return 0;
}

int runImport(Context& ctx) {
    const int bank = bankOption(ctx);
    if (bank == -2)
        return usageError(ctx.command, "--bank '" + ctx.args.value("bank") + "' is no bank 1-128");
    const std::string& planPath = ctx.args.operands[1];
    std::string csv;
    if (!readWhole(planPath, csv)) {
        std::fprintf(stderr, "qxr: cannot read %s: %s\n", planPath.c_str(), std::strerror(errno));
        return kExitNoInput;
    }
    OpenedImage opened(ctx);
    if (int code = opened.open(ctx.args.operands[0])) return code;
    const CtcssList ctcss = CtcssList::load(ctx.texts);
    const CsvImportResult r =
        importChannelCsv(opened.images.main(), opened.images.initial(), opened.models.kind(), ctcss,
                         csv, {.bank = bank, .replace = ctx.args.has("replace")});
    for (const CsvDiagnostic& d : r.refused)
        std::fprintf(stderr, "qxr: %s: %s\n", planPath.c_str(), escapedText(d.text()).c_str());
    if (!r.ok()) {
        std::fprintf(stderr, "qxr: %s: %s\n", planPath.c_str(), escapedText(r.failure).c_str());
        return kExitRefused;
    }
    const std::string output = ctx.args.value("output");
    int systemError = 0;
    const int code = saveMainImage(output, opened.images.main(), opened.images.initial(),
                                   opened.models.kind(), &systemError);
    if (code != kFileOk) {
        showFileProblem(ctx.screen, ctx.texts, {code, output, systemError, 0});
        return code;
    }
    const std::size_t refused = r.refused.size();
    std::printf("%s: %d channel%s imported, %zu row%s refused\n", output.c_str(), r.imported,
                r.imported == 1 ? "" : "s", refused, refused == 1 ? "" : "s");
    return refused == 0 ? 0 : kExitRefused;
}

}  // namespace qx::cli
