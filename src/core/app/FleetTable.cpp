/*
 * Reads a fleet table's text into columns and rows and types each row into a copy of a template to
 * find its problems. parseFleetTable checks only the table's shape. planFleet opens a fresh
 * Document for every row, and personaliseImage fills it in, expanding `{n}` through expandCounter
 * and collecting one FleetProblem per faulty cell. checkFleetTable runs the parse, then the plan
 * only when the shape is sound and a template is named.
 */
#include "app/FleetTable.h"

#include <cstdio>
#include <map>

#include "app/CloneCommands.h"
#include "app/CsvText.h"
#include "app/Document.h"
#include "app/ItemAddress.h"
#include "common/TextCase.h"
#include "overlay/GTex.h"
#include "sheets/CellWords.h"
#include "sheets/HeadlessSheet.h"

namespace qx {

// An exact serial wins over "*" wherever the two rows stand: with rows "*" then "A12", serial A12
// gets its own row and any other serial gets "*".
const FleetRow* FleetTable::rowFor(const std::string& serial) const {
    const FleetRow* any = nullptr;
    for (const FleetRow& row : rows) {
        if (row.key == serial) return &row;
        if (row.key == kAnyRadio) any = &row;
    }
    return any;
}

std::string FleetProblem::text(const FleetTable& table) const {
    std::string where = "line " + std::to_string(line);
    if (column > 0) {
        where += ", column " + std::to_string(column);
        // Column 1 is the serial and column k from 2 names columns[k-2]: column 3 shows
        // columns[1], and a column beyond the header gets no name.
        const std::size_t at = std::size_t(column - 2);
        if (column == 1)
            where += " (serial)";
        else if (at < table.columns.size())
            where += " (" + table.columns[at] + ")";
    }
    return where + ": " + message;
}

FleetTable parseFleetTable(std::string_view text, std::vector<FleetProblem>& problems) {
    FleetTable table;
    const std::vector<channelcsv::Record> records = channelcsv::splitRecords(text);
    if (records.empty()) {
        problems.push_back({1, 0, "the table is empty; its first line names the columns"});
        return table;
    }
    const channelcsv::Record& header = records.front();
    // The heading is trimmed and compared without case, so " Serial" passes; any other first
    // heading ends the parse with no columns or rows.
    if (header.fields.empty() ||
        channelcsv::upper(channelcsv::trimmed(header.fields[0])) != "SERIAL") {
        problems.push_back({header.line, 1, "the first column must be headed \"serial\""});
        return table;
    }
    for (std::size_t i = 1; i < header.fields.size(); ++i) {
        const std::string name = channelcsv::trimmed(header.fields[i]);
        // An empty heading is still kept, so each value stays aligned with its column index.
        if (name.empty())
            problems.push_back({header.line, int(i) + 1, "a column without a heading"});
        table.columns.push_back(name);
    }
    std::map<std::string, int> seen;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const channelcsv::Record& record = records[r];
        FleetRow row;
        row.line = record.line;
        row.key = record.fields.empty() ? "" : channelcsv::trimmed(record.fields[0]);
        if (record.unterminated)
            problems.push_back({record.line, int(record.fields.size()), "a quote never closed"});
        // Reported at the first extra column: with 2 columns, a record of 4 fields is flagged at
        // column 4; the extra fields are dropped.
        if (record.fields.size() > table.columns.size() + 1)
            problems.push_back({record.line, int(table.columns.size()) + 2,
                                "more fields than the header names columns"});
        if (row.key.empty()) {
            problems.push_back(
                {record.line, 1, "no serial number; give the radio's, or * for any radio"});
        } else if (auto [it, fresh] = seen.emplace(row.key, record.line); !fresh) {
            problems.push_back({record.line, 1,
                                "serial " + row.key + " is already the key of line " +
                                    std::to_string(it->second)});
        }
        // Missing fields become empty values, so each row holds exactly one value per column. A
        // row is kept even when it has problems.
        for (std::size_t c = 0; c < table.columns.size(); ++c)
            row.values.push_back(c + 1 < record.fields.size() ? record.fields[c + 1] : "");
        table.rows.push_back(std::move(row));
    }
    return table;
}

namespace {

// The most digits `{n:0W}` fills out to.
constexpr int kCounterWidest = 9;

}  // namespace

std::optional<std::string> expandCounter(const std::string& value, int n, std::string& error) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '{') {
            out += value[i];
            continue;
        }
        // With no closing brace, `inside` is empty and the value is refused below.
        const std::size_t close = value.find('}', i);
        const std::string inside =
            close == std::string::npos ? "" : value.substr(i + 1, close - i - 1);
        int width = 0;
        bool good = inside == "n";
        // Only "n:0" followed by at least one more character can be a width. "{n:03}" reads width
        // 3, and "{n:012}" reads 12, which fails against kCounterWidest.
        if (!good && inside.size() >= 4 && inside.rfind("n:0", 0) == 0) {
            // Read digit by digit: a width of any length is refused, never
            // taken for another.
            good = true;
            for (std::size_t k = 3; k < inside.size() && good; ++k) {
                good = inside[k] >= '0' && inside[k] <= '9';
                width = good ? width * 10 + (inside[k] - '0') : width;
                good = good && width <= kCounterWidest;
            }
            // A width made only of digits but too large gets the width-limit message; any other
            // character gets the general one.
            if (!good && inside.find_first_not_of("0123456789", 3) == std::string::npos) {
                error = "\"" + value + "\": the running count is written with at most " +
                        std::to_string(kCounterWidest) + " digits, as {n:0" +
                        std::to_string(kCounterWidest) + "}";
                return std::nullopt;
            }
        }
        if (!good) {
            error = "\"" + value + "\": a brace stands for the running count as {n} or {n:03}";
            return std::nullopt;
        }
        char digits[32];
        // With width 0 the count is written plainly; with n=7 and {n:03} it gives "007".
        std::snprintf(digits, sizeof digits, "%0*d", width, n);
        out += digits;
        // The loop's ++i then steps past the '}'. A lone '}' with no '{' before it is copied as
        // written.
        i = close;
    }
    return out;
}

int serialRowCount(const FleetTable& table, const FleetRow& row) {
    // `row` must be an element of table.rows itself; the third row gives 3, counting any "*" row
    // among them.
    return int(&row - table.rows.data()) + 1;
}

bool personaliseImage(Document& doc, const FleetTable& table, const FleetRow& row, int n,
                      std::vector<FleetProblem>& problems, std::vector<FleetChange>* changes) {
    // Only problems added by this call decide the result, so earlier rows' problems in the same
    // vector do not turn it false.
    const std::size_t before = problems.size();
    const ItemPlacements placed = itemPlacements(doc);
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        const int column = int(c) + 2;
        const std::string& value = row.values[c];
        // An empty field leaves the template's value.
        if (channelcsv::trimmed(value).empty()) continue;
        std::string error;
        const std::optional<CellRef> cell = cellNamed(doc, placed, table.columns[c], error);
        // Each failure is recorded and the loop goes on, so one pass reports every bad cell of the
        // row.
        if (!cell) {
            problems.push_back({row.line, column, error});
            continue;
        }
        const std::optional<std::string> text = expandCounter(value, n, error);
        if (!text) {
            problems.push_back({row.line, column, error});
            continue;
        }
        ItemAnswer old;
        // The old text is read before typing and only when changes are wanted.
        if (changes) doc.cells().query(*cell, old);
        const TypedResult r = typeIntoCell(doc.cells(), *cell, *text);
        if (!r.taken) {
            problems.push_back(
                {row.line, column, refusalMessage(cellTitle(doc, placed, *cell), *text, r.reason)});
            continue;
        }
        if (changes && r.changed()) changes->push_back({table.columns[c], old.text, r.shown});
    }
    return problems.size() == before;
}

std::vector<FleetRowPlan> planFleet(cmcGTex& texts, Shell& shell, Settings& settings,
                                    const std::string& templatePath, const FleetTable& table,
                                    std::vector<FleetProblem>& problems) {
    std::vector<FleetRowPlan> plans;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const FleetRow& row = table.rows[r];
        // A fresh Document per row, so no row sees another row's edits.
        Document doc(texts, shell, settings);
        if (const FileOutcome opened = doc.open(templatePath, Tell::Nobody); !opened) {
            problems.push_back({0, 0,
                                templatePath + ": the template cannot be opened (file result " +
                                    std::to_string(opened.code) + ")"});
            return plans;
        }
        FleetRowPlan plan{row.line, row.key, {}};
        // A "*" row is planned as its first radio, count 1; a serial row uses its place in the
        // table.
        if (personaliseImage(doc, table, row, row.key == kAnyRadio ? 1 : serialRowCount(table, row),
                             problems, &plan.changes))
            // What would keep the row's image from its radio, as a single write
            // refuses it.
            if (const char* refusal = writeDataRefusal(texts, doc)) {
                std::string message = texts.message(refusal);
                // Newlines are flattened so the refusal fits on one problem line.
                for (char& c : message)
                    if (c == '\n') c = ' ';
                problems.push_back({row.line, 0, message});
            }
        // The plan is kept even when the row had problems.
        plans.push_back(std::move(plan));
    }
    return plans;
}

FleetCheck checkFleetTable(cmcGTex& texts, Shell& shell, Settings& settings,
                           const std::string& templatePath, std::string_view tableText) {
    FleetCheck check;
    check.table = parseFleetTable(tableText, check.problems);
    // An empty template path checks the shape alone and leaves plans empty.
    if (check.problems.empty() && !templatePath.empty())
        check.plans = planFleet(texts, shell, settings, templatePath, check.table, check.problems);
    return check;
}

}  // namespace qx
