// qxr export and qxr import: channel plans as comma-separated text.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "cli/Commands.h"
#include "cli/Session.h"
#include "cli/Text.h"

namespace qx::cli {
// Checks --bank before the image is opened, so a bad command line ends with kExitUsage and no file
// is read; an image that will not open ends with its own file result code as the exit status.
int runExport(Context& ctx) {
    const std::optional<int> bank = bankOption(ctx);
    if (!bank) return kExitUsage;
    Session s(ctx);
    if (int code = s.open(ctx.args.operands[0])) return code;
    const std::string output = ctx.args.value("output");
    const Document::PlanExport written = s.doc.exportChannelPlanFile(output, *bank, Tell::Nobody);
    // A failed write carries an errno value in written.error, which strerror turns into the
    // message; the command then ends with kExitCannotCreate.
    if (!written) {
        std::fprintf(stderr, "qxr: cannot write %s: %s\n", output.c_str(),
                     std::strerror(written.error));
        return kExitCannotCreate;
    }
    // The plural follows the count: 1 prints "1 channel", while 0 or 3 print "0 channels" or "3
    // channels".
    std::printf("%s: %d channel%s\n", output.c_str(), written.channels,
                written.channels == 1 ? "" : "s");
    return 0;
}

// Through the import the desktop program's Import runs: one action on the
// document, then saved as File Save saves.
int runImport(Context& ctx) {
    const std::optional<int> bank = bankOption(ctx);
    if (!bank) return kExitUsage;
    const std::string& planPath = ctx.args.operands[1];
    Session s(ctx);
    if (int code = s.open(ctx.args.operands[0])) return code;
    const Document::PlanImport plan = s.doc.importChannelPlanFile(
        planPath, {.bank = *bank, .replace = ctx.args.has("replace")}, Tell::Nobody);
    if (plan.readError) {
        std::fprintf(stderr, "qxr: cannot read %s: %s\n", planPath.c_str(),
                     std::strerror(plan.readError));
        return kExitNoInput;
    }
    const CsvImportResult& r = plan.result;
    for (const CsvDiagnostic& d : r.refused)
        std::fprintf(stderr, "qxr: %s: %s\n", planPath.c_str(), escapedText(d.text()).c_str());
    // When the import as a whole fails, the document is never saved and the exit is kExitRefused.
    if (!r.ok()) {
        std::fprintf(stderr, "qxr: %s: %s\n", planPath.c_str(), escapedText(r.failure).c_str());
        return kExitRefused;
    }
    const std::string output = ctx.args.value("output");
    // Saved even when some rows were refused; a failed save ends with the save's own code.
    if (const FileOutcome saved = s.doc.save(output); !saved) return saved.code;
    const std::size_t refused = r.refused.size();
    std::printf("%s: %d channel%s imported, %zu row%s refused\n", output.c_str(), r.imported,
                r.imported == 1 ? "" : "s", refused, refused == 1 ? "" : "s");
    // Refused rows still give kExitRefused after the save, so a script sees them: 5 imported and 2
    // refused prints "5 channels imported, 2 rows refused" and exits 65.
    return refused == 0 ? 0 : kExitRefused;
}

}  // namespace qx::cli
