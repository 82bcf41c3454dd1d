/*
 * Turns a fleet table into queued jobs, one for each serial-number row. The table is first checked
 * as the fleet write checks it. Then the template's clone file is opened and its memory kept. Each
 * accepted row becomes a Job whose table text is the table's header line followed by that row
 * alone. A row whose values count radios with braces gets its count written in, because a one-row
 * table can no longer count across the fleet. Any problem, from the check, the template or a row,
 * empties the job list, so the jobs are queued all or none.
 */
#include "app/JobQueue.h"

#include <filesystem>

#include "app/ArchiveCommands.h"
#include "app/ArchiveRecords.h"
#include "app/CsvText.h"
#include "app/FileCommands.h"
#include "app/ImageOrigin.h"
#include "image/Eeprom.h"
#include "image/FileResult.h"

namespace qx {
namespace {

// The record's own characters, cut from the text by its begin and end offsets, so quoting and
// spacing stay as the user wrote them.
std::string_view recordText(std::string_view text, const channelcsv::Record& record) {
    return text.substr(record.begin, record.end - record.begin);
}

// The row's line as given; where a value counts radios, with the count the
// fleet write would give the row, since the job's table is the row alone.
std::string rowLine(std::string_view text, const channelcsv::Record& record, int count) {
    // Field 0 is the row's key and is never rewritten. Only when a later field holds a '{' is the
    // row rebuilt; otherwise its text is returned as written.
    bool counts = false;
    for (std::size_t f = 1; f < record.fields.size(); ++f)
        counts = counts || record.fields[f].find('{') != std::string::npos;
    if (!counts) return std::string(recordText(text, record));
    std::vector<std::string> fields = record.fields;
    for (std::size_t f = 1; f < fields.size(); ++f) {
        std::string error;
        // The table's check refused every brace that is no count.
        if (auto expanded = expandCounter(fields[f], count, error)) fields[f] = *expanded;
    }
    std::string out;
    channelcsv::appendFields(out, fields);
    // Any line end left after the fields is dropped, because jobsFromTable puts its own "\n"
    // between the header and the row.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

}  // namespace

JobsFromTable jobsFromTable(cmcGTex& texts, Shell& shell, Settings& settings,
                            const std::string& templatePath, std::string_view tableText,
                            const std::string& whose) {
    JobsFromTable out;
    FleetCheck check = checkFleetTable(texts, shell, settings, templatePath, tableText);
    out.table = std::move(check.table);
    out.problems = std::move(check.problems);
    // A table the check refuses stops here, before the template is opened.
    if (!out.problems.empty()) return out;
    if (out.table.rows.empty()) {
        out.problems.push_back({1, 0, "the table has no row: there is no job to queue"});
        return out;
    }
    cmcEeprom memory;
    if (const int code = openCloneFile(templatePath, memory, false); code != kFileOk) {
        out.problems.push_back({0, 0,
                                templatePath + ": the template cannot be opened (file result " +
                                    std::to_string(code) + ")"});
        return out;
    }
    out.templateImage = keptMemory(memory);
    const std::vector<channelcsv::Record> records = channelcsv::splitRecords(tableText);
    // The first record is the header line, repeated at the top of every job's table.
    const std::string header(recordText(tableText, records.front()));
    const std::string fileName = std::filesystem::path(templatePath).filename().string();
    const std::string templateName =
        templateNamed(fileName, whose.empty() ? originOfFile(templatePath).serial : whose);
    for (const FleetRow& row : out.table.rows) {
        if (row.key == kAnyRadio) {
            out.problems.push_back({row.line, 1,
                                    "a * row has no radio to wait for: a job is queued by serial "
                                    "number (the fleet write takes the * row)"});
            continue;
        }
        // An empty refusal means the key is accepted as a serial number.
        if (const std::string refusal = serialNumberRefusal(row.key); !refusal.empty()) {
            out.problems.push_back({row.line, 1, refusal + ": no bench could ever take its job"});
            continue;
        }
        const channelcsv::Record* record = nullptr;
        // The row's record is found by its line number; if more than one matches, the last one is
        // used.
        for (const channelcsv::Record& r : records)
            if (r.line == row.line) record = &r;
        Job job;
        job.id = newRecordId();
        job.serial = row.key;
        job.templateName = templateName;
        // For a header "serial,name" and a row "123,North", the job's table reads
        // "serial,name\n123,North", with any braced count replaced by this serial's row count.
        job.tableText = header + "\n" + rowLine(tableText, *record, serialRowCount(out.table, row));
        job.line = row.line;
        out.jobs.push_back(std::move(job));
    }
    // The rows' problems are reported together, and then no job is kept.
    if (!out.problems.empty()) out.jobs.clear();
    return out;
}

}  // namespace qx
