// Devices appearing in and going from watched folders, including a folder
// that does not exist yet and one removed and made again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "comm/DeviceWatcher.h"
#include "comm/EventLoop.h"
#include "support/TempDir.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

TEST(DeviceWatcher, ReportsDevicesAsTheyComeAndGo) {
    test::TempDir dir;
    const std::string folder = dir.file("dev/serial/by-id");  // nothing of it exists yet
    const std::string other = dir.file("other");
    fs::create_directory(other);
    ASSERT_EQ(::symlink("/dev/null", (other + "/there-before").c_str()), 0);

    EventLoop loop;
    TimerHostScope host(loop);
    // The trailing slash on the second folder does not show in reported paths, as the expected
    // there-before event shows.
    DeviceWatcher watcher({folder, other + "/"}, 20);
    std::vector<std::string> events;
    watcher.onAppeared = [&](const std::string& p) { events.push_back("+" + p); };
    watcher.onGone = [&](const std::string& p) { events.push_back("-" + p); };
    ASSERT_TRUE(watcher.start());
    // Starting reports the devices already present in folders that exist.
    EXPECT_EQ(events, std::vector<std::string>{"+" + other + "/there-before"});

    const auto link = [](const std::string& path) {
        return [path] { ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0); };
    };
    const std::string a = folder + "/usb-a", b = folder + "/usb-b";
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> expected;
    };
    const std::vector<Step> steps = {
        {"the folder appears with a device in it, two levels below the nearest that existed",
         [&] {
             // The device is made in a temporary folder and moved into place, so the watched
             // folder appears already holding it.
             fs::create_directories(dir.file("dev/serial/tmp"));
             ASSERT_EQ(::symlink("/dev/null", dir.file("dev/serial/tmp/usb-a").c_str()), 0);
             fs::rename(dir.file("dev/serial/tmp"), folder);
         },
         {"+" + a}},
        {"a second device", link(b), {"+" + b}},
        {"a file and a folder are no devices",
         [&] {
             test::writeFile(folder + "/notes.txt", "x");
             fs::create_directory(folder + "/sub");
         },
         {}},
        {"a device renamed",
         [&] { fs::rename(b, folder + "/usb-c"); },
         {"-" + b, "+" + folder + "/usb-c"}},
        {"a device unplugged", [&] { fs::remove(a); }, {"-" + a}},
        {"the folder removed takes its devices",
         [&] { fs::remove_all(folder); },
         {"-" + folder + "/usb-c"}},
        {"and made again",
         [&] {
             fs::create_directories(folder);
             ASSERT_EQ(::symlink("/dev/null", a.c_str()), 0);
         },
         {"+" + a}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        events.clear();
        step.act();
        // With nothing expected, the predicate waits up to 300 for any event, which would fail the
        // step. Otherwise it waits up to 3000 for as many events as expected.
        loop.runUntil([&] { return events.size() >= step.expected.size() && !events.empty(); },
                      step.expected.empty() ? 300 : 3000);
        // A short extra run catches any surplus events before they are compared.
        loop.runUntil(nullptr, 60);  // nothing more comes
        EXPECT_EQ(events, step.expected);
    }
    // Once stopped, removing a device must produce no events at all.
    watcher.stop();
    events.clear();
    fs::remove(a);
    loop.runUntil(nullptr, 100);
    EXPECT_TRUE(events.empty()) << "stopped, it tells nothing";
}

}  // namespace
}  // namespace qx
