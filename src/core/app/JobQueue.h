#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/FleetTable.h"
#include "archive/Store.h"

namespace qx {

class cmcGTex;
class Settings;
class Shell;

// The jobs a fleet table queues for a template: one a serial row, checked as
// the fleet write checks the table, nothing to queue while any problem
// stands. A serial number no radio shows is its row's problem: no bench
// would ever take that job. A template that is one radio's programming
// (`whose`, else the radio its file's name tells) is named so in each job's
// template name: "radio 12340100483's programming (NAME)".
struct JobsFromTable {
    FleetTable table;
    std::vector<FleetProblem> problems;
    std::vector<std::uint8_t> templateImage;  // the memory its clone data file keeps
    std::vector<Job> jobs;                    // each its own id; times are the store's to give
};
JobsFromTable jobsFromTable(cmcGTex& texts, Shell& shell, Settings& settings,
                            const std::string& templatePath, std::string_view tableText,
                            const std::string& whose = {});

}  // namespace qx
