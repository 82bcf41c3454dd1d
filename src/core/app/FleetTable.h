#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class cmcGTex;
class Settings;
class Shell;
class Document;

// A fleet table: one row a radio, keyed by its serial number as the clone
// information window shows it (or "*" for any radio without a row of its
// own, in order of arrival), one column a cell named as `qxr set` names it
// (ITEM or ITEM@RECORD), values typed as the cell's editor takes them.
struct FleetRow {
    int line = 0;  // in the table's text, from 1
    std::string key;
    std::vector<std::string> values;  // one per column
};

struct FleetTable {
    std::vector<std::string> columns;  // the cell names, after the key column
    std::vector<FleetRow> rows;
    // The row of a serial number; the "*" row for a radio without one; none.
    const FleetRow* rowFor(const std::string& serial) const;
};

// Something wrong with the table, named where a technician finds it.
struct FleetProblem {
    int line = 0;
    int column = 0;  // from 1; 0 for the whole line
    std::string message;
    // "line 4, column 2 (CH_NAME@3): ..."
    std::string text(const FleetTable& table) const;
};

// The "*" key.
inline constexpr const char* kAnyRadio = "*";

// Reads the table's text. Checks the shape only: a first column headed
// "serial", no empty key, no serial twice, no row longer than the header.
FleetTable parseFleetTable(std::string_view text, std::vector<FleetProblem>& problems);

// `{n}` and `{n:0W}` in a value stand for the running count of the radio (from
// 1), the latter with W digits at least. Nothing when a brace is not one of
// these, with the reason in `error`.
std::optional<std::string> expandCounter(const std::string& value, int n, std::string& error);

// The running count `{n}` stands for in the row of a serial number: the
// row's place in the table, from 1. (A "*" row counts its radios as they
// come.)
int serialRowCount(const FleetTable& table, const FleetRow& row);

// One cell a row changes, as its sheet shows it before and after.
struct FleetChange {
    std::string cell;
    std::string before;
    std::string after;
};

// Types a row into the document's image, cell by cell, through the path
// `qxr set` types through. An unknown item, a record that is none, a refused
// value: a problem at its line and column, and false. `n` is the running
// count the row's `{n}` stands for.
bool personaliseImage(Document& doc, const FleetTable& table, const FleetRow& row, int n,
                      std::vector<FleetProblem>& problems,
                      std::vector<FleetChange>* changes = nullptr);

// What one row would do to its radio's copy of the template.
struct FleetRowPlan {
    int line = 0;
    std::string key;
    std::vector<FleetChange> changes;
};

// Every row typed into a copy of the template of its own, opened from
// `templatePath` as File Open opens it, without a radio: what each row
// changes, and every problem of every row (a "*" row as its first radio).
// A template that cannot be opened is a problem of line 0.
std::vector<FleetRowPlan> planFleet(cmcGTex& texts, Shell& shell, Settings& settings,
                                    const std::string& templatePath, const FleetTable& table,
                                    std::vector<FleetProblem>& problems);

// A fleet table checked against its template, as both programs check it
// before any radio is touched: the table's shape, then, when that is sound
// and a template is named, every row planned on a copy of its own.
struct FleetCheck {
    FleetTable table;
    std::vector<FleetRowPlan> plans;
    std::vector<FleetProblem> problems;
    bool ready() const { return problems.empty(); }
};
FleetCheck checkFleetTable(cmcGTex& texts, Shell& shell, Settings& settings,
                           const std::string& templatePath, std::string_view tableText);

}  // namespace qx
