// qxr archive: the radios the archive keeps, their versions, a version as a
// clone data file, versions compared, kept reads brought in, the spool sent.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ArchiveCommands.h"
#include "app/ArchiveRecords.h"
#include "archive/ArchiveLocation.h"
#include "archive/Schema.h"
#include "archive/Spool.h"
#include "archive/SqlStore.h"
#include "archive/Store.h"
#include "cli/ArchiveAccess.h"
#include "cli/Commands.h"
#include "cli/Diff.h"
#include "cli/Json.h"
#include "cli/Session.h"
#include "cli/Text.h"
#include "image/FileResult.h"
#include "image/Kinds.h"

namespace qx::cli {

// Maps each archive failure to an exit status: NotFound gives kExitNoInput; NewerSchema, Damaged
// and Refused give kExitRefused; Unreachable, Held and Failed leave the switch. The final return
// also covers any value outside the listed cases, so it yields kExitUnavailable.
int archiveExit(const ArchiveStatus& status) {
    switch (status.failure) {
        case ArchiveFailure::None:
            return 0;
        case ArchiveFailure::NotFound:
            return kExitNoInput;
        case ArchiveFailure::NewerSchema:
        case ArchiveFailure::Damaged:
        case ArchiveFailure::Refused:
            return kExitRefused;
        case ArchiveFailure::Unreachable:
        case ArchiveFailure::Held:
        case ArchiveFailure::Failed:
            break;
    }
    return kExitUnavailable;
}

// Prints "qxr <command>: <message>", with the message passed through oneLine first, and returns
// the exit status archiveExit chooses for the same failure.
int archiveTrouble(const Context& ctx, const ArchiveStatus& status) {
    std::fprintf(stderr, "qxr %s: %s\n", ctx.command.name, oneLine(status.message).c_str());
    return archiveExit(status);
}

// Two kinds of failure are kept apart. A location that cannot be chosen is a usage error. A store
// that cannot be opened goes through archiveTrouble. On success `status` is reset to 0 and the
// store is moved out of the result.
std::unique_ptr<Store> openArchive(const Context& ctx, int& status, OpenFor purpose) {
    std::string error;
    // The empty second argument and the error pointer are passed as they stand; `error` holds the
    // reason when the returned location is not valid.
    const ArchiveLocation location = ArchiveLocation::chosen(ctx.args.value("archive"), "", &error);
    if (!location.valid()) {
        status = usageError(ctx.command, error);
        return nullptr;
    }
    auto opened = openStore(location, purpose);
    if (!opened) {
        status = archiveTrouble(ctx, opened.status);
        return nullptr;
    }
    status = 0;
    return std::move(opened.value);
}

namespace {

// An absent time becomes JSON null rather than an empty string, so a reader of the JSON can tell
// "never" from a time.
Json timeOrNull(const std::optional<ArchiveTime>& time) {
    return time ? Json(archiveTimeText(*time)) : Json();
}

// In the table an absent time shows as "-", so the columns keep a value in every cell.
std::string timeOrDash(const std::optional<ArchiveTime>& time) {
    return time ? archiveTimeText(*time) : "-";
}

// Gives the code alone when there is no message, else the code, a space and the message. For
// example, code 0 with no message gives "0", and code 3 with "timeout" gives "3 timeout".
std::string resultText(const VersionFacts& v) {
    return v.resultMessage.empty() ? std::to_string(v.resultCode)
                                   : std::to_string(v.resultCode) + " " + v.resultMessage;
}

// A damaged version shows "damaged" whatever its count. A negative count means no count was made
// and shows "-". A count of 4 shows "4".
std::string changesText(const HistoryLine& line) {
    if (line.damaged) return "damaged";
    return line.changes < 0 ? "-" : std::to_string(line.changes);
}

}  // namespace

// The --model and --since filters are checked before the archive is opened, so a bad value is a
// usage error and the archive is not touched.
int runArchiveRadios(Context& ctx) {
    RadioFilter filter;
    filter.model = ctx.args.value("model");
    // A model must be a known short name; kindFromShortName failing sends the user to
    // unknownModel.
    if (!filter.model.empty() && !kindFromShortName(filter.model))
        return unknownModel(ctx, filter.model);
    filter.search = ctx.args.value("search");
    if (ctx.args.has("since")) {
        // parseGivenTime returns an empty optional for text it cannot read, which becomes the
        // usage error below.
        filter.since = parseGivenTime(ctx.args.value("since"));
        if (!filter.since)
            return usageError(ctx.command,
                              "--since takes a date (2026-03-01) or a date and time "
                              "(2026-03-01T14:05:09), UTC");
    }
    int status = 0;
    const auto store = openArchive(ctx, status, OpenFor::Reading);
    if (!store) return status;
    const auto radios = store->radios(filter);
    if (!radios) return archiveTrouble(ctx, radios.status);
    // In JSON an empty serial is written as null. Unlike the table, it shows no substitute text.
    if (ctx.args.has("json")) {
        Json list = Json::array();
        for (const RadioSummary& r : radios.value)
            list.add(Json::object()
                         .set("radio", r.radio)
                         .set("serial", r.serial.empty() ? Json() : Json(r.serial))
                         .set("model", r.model)
                         .set("port", r.port)
                         .set("versions", r.versions)
                         .set("newest", archiveTimeText(r.newest))
                         .set("last_read", timeOrNull(r.lastRead))
                         .set("last_write", timeOrNull(r.lastWrite)));
        // The archive's description is printed alongside the list, so the JSON tells which archive
        // was listed.
        printJson(Json::object().set("archive", store->describe()).set("radios", std::move(list)));
        return 0;
    }
    std::vector<std::vector<std::string>> rows = {
        {"radio", "model", "versions", "last read", "last write", "port"}};
    for (const RadioSummary& r : radios.value) {
        // A radio without serial is told apart by its port and time; history
        // and get take the id shown in its place.
        const std::string radio = r.serial.empty() ? "no serial " + r.radio : r.serial;
        // Every text cell passes through oneLine, so text taken from the archive cannot spread one
        // row over several lines.
        rows.push_back({oneLine(radio), oneLine(r.model), std::to_string(r.versions),
                        timeOrDash(r.lastRead), timeOrDash(r.lastWrite),
                        oneLine(r.port.empty() ? "-" : r.port)});
    }
    printTable(rows, false);
    return 0;
}

// The radio to list is the first operand. The factory lambda builds a new Document on each call,
// and every such Document shares the one local `settings`. That object lives until this function
// returns, because the lambda captures it by reference.
int runArchiveHistory(Context& ctx) {
    int status = 0;
    const auto store = openArchive(ctx, status, OpenFor::Reading);
    if (!store) return status;
    Settings settings;
    const auto history = historyWithChanges(*store, ctx.args.operands[0], [&] {
        return std::make_unique<Document>(ctx.texts, ctx.screen, settings);
    });
    if (!history) return archiveTrouble(ctx, history.status);
    // Damage is gathered over every version in both output forms. It is reported only after the
    // whole history is printed, so a damaged version still appears in the listing.
    bool damaged = false;
    if (ctx.args.has("json")) {
        Json versions = Json::array();
        for (const HistoryLine& line : history.value) {
            const HistoryEntry& e = line.entry;
            damaged = damaged || line.damaged;
            Json notes = Json::array();
            for (const Note& n : e.notes)
                notes.add(Json::object()
                              .set("time", archiveTimeText(n.time))
                              .set("bench", n.bench)
                              .set("user", n.user)
                              .set("text", n.text));
            versions.add(Json::object()
                             .set("number", e.number)
                             .set("id", e.id)
                             .set("time", archiveTimeText(e.time))
                             .set("arrived", timeOrNull(e.arrived))
                             .set("kind", versionKindName(e.kind))
                             .set("model", e.model)
                             .set("bench", e.bench)
                             .set("user", e.user)
                             .set("port", e.port)
                             .set("program", e.programVersion)
                             .set("result_code", e.resultCode)
                             .set("result_message", e.resultMessage)
                             .set("replaces", e.replacedNumber ? Json(e.replacedNumber) : Json())
                             .set("sha256", e.sha256)
                             .set("changes", line.changes < 0 ? Json() : Json(line.changes))
                             .set("damaged", line.damaged)
                             .set("notes", std::move(notes)));
        }
        // The serial in the JSON head is taken from the first entry of the history.
        const HistoryEntry& first = history.value.front().entry;
        printJson(Json::object()
                      .set("radio", ctx.args.operands[0])
                      .set("serial", first.serial.empty() ? Json() : Json(first.serial))
                      .set("versions", std::move(versions)));
    } else {
        std::vector<std::vector<std::string>> rows = {
            {"#", "time", "arrived", "kind", "bench", "user", "port", "result", "changes"}};
        // Notes are gathered apart and printed under the table, so a note does not break the
        // table's rows.
        std::string notes;
        for (const HistoryLine& line : history.value) {
            const HistoryEntry& e = line.entry;
            damaged = damaged || line.damaged;
            std::string kind = versionKindName(e.kind);
            // A version that replaced another gets the replaced number after its kind name;
            // replacing version 3 appends " (over #3)".
            if (e.replacedNumber) kind += " (over #" + std::to_string(e.replacedNumber) + ")";
            rows.push_back({std::to_string(e.number), archiveTimeText(e.time),
                            timeOrDash(e.arrived), kind, oneLine(e.bench), oneLine(e.user),
                            oneLine(e.port.empty() ? "-" : e.port), oneLine(resultText(e)),
                            changesText(line)});
            // Each note becomes one indented line of the form "  #5 <time> user@bench: text", with
            // its version number in front.
            for (const Note& n : e.notes)
                notes += "  #" + std::to_string(e.number) + " " + archiveTimeText(n.time) + " " +
                         oneLine(n.user) + "@" + oneLine(n.bench) + ": " + oneLine(n.text) + "\n";
        }
        printTable(rows, false);
        if (!notes.empty()) std::printf("notes:\n%s", notes.c_str());
    }
    // A damaged version makes the command end with kExitRefused even though the history was
    // printed in full.
    if (damaged)
        std::fprintf(stderr,
                     "qxr %s: a stored image no longer matches its SHA-256 (marked damaged)\n",
                     ctx.command.name);
    return damaged ? kExitRefused : 0;
}

// The version operand is parsed before the archive is opened, so a malformed request never opens
// the archive.
int runArchiveGet(Context& ctx) {
    std::string why;
    const auto wanted = parseVersionWanted(ctx.args.operands[0], &why);
    if (!wanted) return usageError(ctx.command, why);
    int status = 0;
    const auto store = openArchive(ctx, status, OpenFor::Reading);
    if (!store) return status;
    const auto got = store->get(*wanted);
    if (!got) return archiveTrouble(ctx, got.status);
    const std::string out = ctx.args.value("output");
    int systemError = 0;
    // A nonzero systemError is shown through strerror. Otherwise the message gives the file-result
    // code itself, and the command ends with kExitCannotCreate.
    if (const int code = saveVersionFile(out, got.value.image, &systemError); code != kFileOk) {
        std::fprintf(stderr, "qxr %s: cannot write %s: %s\n", ctx.command.name,
                     escapedText(out).c_str(),
                     systemError ? std::strerror(systemError)
                                 : ("file result " + std::to_string(code)).c_str());
        return kExitCannotCreate;
    }
    const HistoryEntry& e = got.value.entry;
    // Each add gives a text label, a JSON key, the text value and, where given, a separate JSON
    // value; the flag chooses the form that print writes.
    FieldReport report(ctx.args.has("json"));
    // A radio without serial shows "no serial" in text and null in JSON.
    report.add("radio", "radio", e.serial.empty() ? "no serial" : e.serial,
               e.serial.empty() ? Json() : Json(e.serial));
    report.add("version", "number", std::to_string(e.number), e.number);
    report.add("time", "time", archiveTimeText(e.time));
    report.add("arrived", "arrived", timeOrDash(e.arrived), timeOrNull(e.arrived));
    report.add("kind", "kind", versionKindName(e.kind));
    report.add("model", "model", e.model);
    report.add("sha256", "sha256", e.sha256);
    report.add("saved to", "file", out);
    report.print();
    return 0;
}

// The two output forms are refused together before anything else is read.
int runArchiveDiff(Context& ctx) {
    if (ctx.args.has("tsv") && ctx.args.has("json"))
        return usageError(ctx.command, "--tsv and --json exclude each other");
    CompareOptions options;
    // comparisonOptions returns a nonzero exit status when the options cannot be used; that status
    // ends the command.
    if (const int status = comparisonOptions(ctx, options)) return status;
    // Each side a clone data file when one is there by that name, else a
    // version of the archive, opened once for both.
    std::unique_ptr<Store> store;
    Session a(ctx), b(ctx);
    Session* sides[] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        const std::string& operand = ctx.args.operands[std::size_t(i)];
        std::error_code ec;
        // The error_code overload does not throw: a path that cannot be checked counts as no file,
        // and the operand is then read as a version.
        if (std::filesystem::is_regular_file(operand, ec)) {
            // A file that cannot be opened ends the command with kExitNoInput; Session::open
            // reports failure by returning nonzero.
            if (sides[i]->open(operand)) return kExitNoInput;
            continue;
        }
        std::string why;
        const auto wanted = parseVersionWanted(operand, &why);
        // The usage message joins both readings: the operand is no file, followed by why it is no
        // version either.
        if (!wanted) return usageError(ctx.command, "'" + operand + "' is no file, and " + why);
        int status = 0;
        // The archive is opened only for the first operand that is a version, and the second
        // reuses it. When both operands are files, no archive is opened.
        if (!store && !(store = openArchive(ctx, status, OpenFor::Reading))) return status;
        // openVersion loads the chosen version into that side's document, so both sides reach
        // showComparison in the same form.
        if (const ArchiveStatus opened = openVersion(*store, *wanted, sides[i]->doc); !opened)
            return archiveTrouble(ctx, opened);
    }
    return showComparison(ctx, a.doc, b.doc, options);
}

// The archive is opened for Recording, because importing adds versions.
int runArchiveImport(Context& ctx) {
    int status = 0;
    const auto store = openArchive(ctx, status, OpenFor::Recording);
    if (!store) return status;
    // importKeptReads takes every operand at once and returns the counts together with a reason
    // for each refused file.
    const ImportCount count = importKeptReads(*store, ctx.args.operands);
    for (const ImportRefusal& r : count.refused)
        std::fprintf(stderr, "qxr %s: %s: %s\n", ctx.command.name, escapedText(r.path).c_str(),
                     r.reason.c_str());
    // The report is printed even when the import stopped on an archive failure, so the counts
    // reached before it are still shown.
    FieldReport report(ctx.args.has("json"));
    report.add("archive", "archive", store->describe());
    report.add("imported", "imported", std::to_string(count.imported), count.imported);
    report.add("already there", "already_there", std::to_string(count.alreadyThere),
               count.alreadyThere);
    report.add("refused", "refused", std::to_string(count.refused.size()),
               int(count.refused.size()));
    Json refused = Json::array();
    for (const ImportRefusal& r : count.refused)
        refused.add(Json::object().set("file", r.path).set("reason", r.reason));
    // The refusals also go into the report as an array of file and reason pairs.
    report.addJson("refusals", std::move(refused));
    report.print();
    // An archive failure decides the exit status before refusals do. Without one, any refused file
    // gives kExitRefused.
    if (!count.status) return archiveTrouble(ctx, count.status);
    return count.refused.empty() ? 0 : kExitRefused;
}

int runArchiveSync(Context& ctx) {
    int status = 0;
    // No purpose is given, so the default, OpenFor::Recording, applies.
    const auto store = openArchive(ctx, status);
    if (!store) return status;
    // The location openArchive opened: it was read without fault there.
    Spool spool(defaultSpoolPath(), ArchiveLocation::chosen(ctx.args.value("archive"), ""));
    // Records an earlier version spooled without naming their archive go
    // to the one the user names here, and to no other.
    const auto claimed = spool.claimUnbound();
    if (!claimed) return archiveTrouble(ctx, claimed.status);
    // The store sends the spool's records and returns counts of sent, already present and refused
    // records, with the text of the first refusal.
    const auto sent = store->sync(spool);
    if (!sent) return archiveTrouble(ctx, sent.status);
    FieldReport report(ctx.args.has("json"));
    report.add("archive", "archive", store->describe());
    report.add("spool", "spool", spool.path());
    // The claimed count is reported only when some records were claimed.
    if (claimed.value)
        report.add("unnamed before", "unnamed_before",
                   std::to_string(claimed.value) +
                       " (spooled by an earlier version without naming an archive: sent to "
                       "this one)",
                   claimed.value);
    report.add("sent", "sent", std::to_string(sent.value.sent), sent.value.sent);
    report.add("already there", "already_there", std::to_string(sent.value.alreadyThere),
               sent.value.alreadyThere);
    report.add("refused", "refused", std::to_string(sent.value.refused), sent.value.refused);
    // The first refusal is given only when there was a refusal.
    if (sent.value.refused)
        report.add("first refusal", "first_refusal", oneLine(sent.value.firstRefusal),
                   sent.value.firstRefusal);
    // What waits for other archives is sent only there: the user is told
    // where, so that it is not forgotten.
    const auto waiting = spool.waiting();
    if (!waiting) return archiveTrouble(ctx, waiting.status);
    Json elsewhere = Json::array();
    std::string lines;
    for (const SpoolWaiting& w : waiting.value) {
        // Entries for the archive just synced are skipped; only records bound to other archives
        // are listed.
        if (w.identity == spool.archive().identity()) continue;
        // An empty identity means records spooled without an archive name; they get a label
        // instead of an archive name, and null in JSON.
        const std::string archive =
            w.identity.empty() ? "no archive named (an earlier version's)" : w.archive;
        // "waiting" is left-justified in 18 columns, so a line reads "waiting" padded to 18
        // columns, then "3 records for <archive>".
        char head[32];
        std::snprintf(head, sizeof head, "%-18s", "waiting");
        // One record is spoken of in the singular ("1 record"), any other count in the plural.
        lines += head + std::to_string(w.records) + (w.records == 1 ? " record" : " records") +
                 " for " + oneLine(archive) + "\n";
        elsewhere.add(Json::object()
                          .set("archive", w.identity.empty() ? Json() : Json(w.archive))
                          .set("records", w.records)
                          .set("refused", w.refused));
    }
    report.addText(lines);
    report.addJson("waiting_elsewhere", std::move(elsewhere));
    report.print();
    // The hint on standard error appears only when some line was built, that is, when records wait
    // for another archive.
    if (!lines.empty())
        std::fprintf(stderr,
                     "qxr %s: records of this bench wait for other archives; qxr archive sync "
                     "--archive LOCATION sends them there\n",
                     ctx.command.name);
    // The exit status depends only on this sync's refusals; records waiting for other archives do
    // not change it.
    return sent.value.refused ? kExitRefused : 0;
}

// --print-sql prints the schema SQL and returns before any archive is opened.
int runArchiveInit(Context& ctx) {
    if (ctx.args.has("print-sql")) {
        std::fputs(initSql().c_str(), stdout);
        return 0;
    }
    int status = 0;
    // OpenFor::Setup is the purpose this command uses to set up the archive.
    const auto store = openArchive(ctx, status, OpenFor::Setup);
    if (!store) return status;
    const int schema = store->schemaVersion();
    FieldReport report(ctx.args.has("json"));
    report.add("archive", "archive", store->describe());
    report.add("schema", "schema", std::to_string(schema), schema);
    report.add("program's schema", "program_schema", std::to_string(kSchemaVersion),
               kSchemaVersion);
    // The report is printed before the schema check, so both versions are shown even when the
    // command then refuses.
    report.print();
    // A schema newer than the program's ends with kExitRefused; with an archive schema of 5
    // against a program schema of 4, the archive is refused. An equal or older schema returns 0.
    if (schema > kSchemaVersion) {
        std::fprintf(stderr,
                     "qxr %s: the archive was made by a newer program: it is read, never "
                     "written\n",
                     ctx.command.name);
        return kExitRefused;
    }
    return 0;
}

}  // namespace qx::cli
