// qxr bench against radios that qxr virtual-radio --count serves, their
// devices appearing in a watched folder as cables are plugged in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <thread>

#include "support/Run.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace qx {
namespace {

using test::has;

// Two radios: the one with a row is written, verified and told done; the
// other is told it has no job. Ctrl+C ends the bench with 0 since none failed.
TEST(QxrBench, WritesTheRadiosWithAJobAsTheyArePluggedIn) {
    test::TempDir dir;
    const std::string radiosOut = dir.file("radios"), benchOut = dir.file("bench"),
                      folder = dir.file("by-id");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const int radios = test::startProgram(
        "qxr", {"virtual-radio", "--count", "2", "--serial", "12340100483"}, radiosOut);
    ASSERT_GT(radios, 0);
    ASSERT_TRUE(test::waitFor([&] { return has(test::readFile(radiosOut), "Serving"); }));
    const std::string served = test::readFile(radiosOut);
    std::vector<std::string> ports;
    const std::regex line("port: (\\S+) serial (\\d+)");
    for (auto m = std::sregex_iterator(served.begin(), served.end(), line);
         m != std::sregex_iterator(); ++m)
        ports.push_back((*m)[1]);
    ASSERT_EQ(ports.size(), 2u) << served;

    const std::string tmpl = dir.file("template.dat"), table = dir.file("fleet.csv");
    ASSERT_EQ(test::runProgram("qxr", {"new", "--model", "Lmr", "-o", tmpl}).status, 0);
    ASSERT_EQ(test::runProgram("qxr", {"set", tmpl, "mch_freqr@1-new=151.625"}).status, 0);
    test::writeFile(table, "serial,comm_tot_timer\n12340100483,60\n");
    const int bench = test::startProgram(
        "qxr", {"bench", "--watch", folder, "--table", table, tmpl, "--json", "--no-archive"},
        benchOut);
    ASSERT_GT(bench, 0);
    for (std::size_t i = 0; i < ports.size(); ++i)
        ASSERT_EQ(::symlink(ports[i].c_str(), (folder + "/usb-" + std::to_string(i)).c_str()), 0);
    const bool ended = test::waitFor(
        [&] {
            const std::string out = test::readFile(benchOut);
            return has(out, "\"outcome\": \"done\"") && has(out, "\"outcome\": \"no job\"");
        },
        std::chrono::seconds(60));
    ::kill(bench, SIGINT);
    int status = 0;
    ::waitpid(bench, &status, 0);
    ::kill(radios, SIGTERM);
    ::waitpid(radios, nullptr, 0);
    const std::string out = test::readFile(benchOut);
    ASSERT_TRUE(ended) << out;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << out;
    EXPECT_TRUE(has(out, "\"advice\": \"done, unplug\"")) << out;
    EXPECT_TRUE(has(out, "\"message\": \"written and verified\"")) << out;
    EXPECT_TRUE(has(out, "no row for serial 12340100484")) << out;
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);) {
        if (has(l, "12340100484")) {
            EXPECT_TRUE(has(l, "\"backup\": \"\"")) << "never read: " << l;
        }
    }
}

// Ctrl+C while a radio is being written: the bench says it is stopping and
// finishes the radio, written and verified, then ends with 0; a second
// Ctrl+C stops it at once, and the bench's last words name it partly
// written, with 22.
TEST(QxrBench, CtrlCFinishesTheRadioBeingWrittenTwiceStopsItAtOnce) {
    for (const int presses : {1, 2}) {
        SCOPED_TRACE(presses);
        test::TempDir dir;
        const std::string radiosOut = dir.file("radios"), benchOut = dir.file("bench"),
                          folder = dir.file("by-id");
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        const int radio = test::startProgram(
            "qxr", {"virtual-radio", "--serial", "12340100430", "--pace", "38400"}, radiosOut);
        ASSERT_GT(radio, 0);
        ASSERT_TRUE(test::waitFor([&] { return has(test::readFile(radiosOut), "Serving"); }));
        const std::string served = test::readFile(radiosOut);
        std::smatch port;
        ASSERT_TRUE(std::regex_search(served, port, std::regex("(/dev/\\S+)"))) << served;

        const std::string tmpl = dir.file("template.dat"), table = dir.file("fleet.csv");
        ASSERT_EQ(test::runProgram("qxr", {"new", "--model", "Lmr", "-o", tmpl}).status, 0);
        ASSERT_EQ(test::runProgram("qxr", {"set", tmpl, "mch_freqr@1-new=151.625"}).status, 0);
        test::writeFile(table, "serial,comm_tot_timer\n12340100430,60\n");
        const int bench = test::startProgram(
            "qxr", {"bench", "--watch", folder, "--table", table, tmpl, "--json", "--no-archive"},
            benchOut);
        ASSERT_GT(bench, 0);
        ASSERT_EQ(::symlink(port[1].str().c_str(), (folder + "/usb-0").c_str()), 0);
        const bool writing =
            test::waitFor([&] { return has(test::readFile(benchOut), "\"phase\": \"writing\""); },
                          std::chrono::seconds(60));
        // The paced radio takes seconds for its memory: a second into the
        // write it is half-way, whatever the machine's load.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        for (int i = 0; i < presses; ++i) {
            ::kill(bench, SIGINT);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        int status = 0;
        ::waitpid(bench, &status, 0);
        ::kill(radio, SIGTERM);
        ::waitpid(radio, nullptr, 0);
        const std::string out = test::readFile(benchOut);
        ASSERT_TRUE(writing) << out;
        ASSERT_TRUE(WIFEXITED(status)) << status << out;
        if (presses == 1) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << out;
            EXPECT_TRUE(has(out, "qxr bench: stopping")) << out;
            EXPECT_TRUE(has(out, "\"message\": \"written and verified\"")) << out;
            EXPECT_FALSE(has(out, "write it again")) << out;
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 22) << out;
            EXPECT_TRUE(has(out, "12340100430: partly written: write it again")) << out;
        }
    }
}

}  // namespace
}  // namespace qx
