#include "app/Settings.h"

#include <gtest/gtest.h>

#include <map>

namespace qx {
namespace {

// Settings kept in memory, as the INI file keeps them: every value a text,
// integers read back only when they are numbers.
class MemoryStorage : public SettingsStorage {
public:
    std::optional<std::int64_t> readInt(std::string_view g, std::string_view n) const override {
        auto it = values.find(key(g, n));
        if (it == values.end()) return std::nullopt;
        try {
            std::size_t used = 0;
            const long long v = std::stoll(it->second, &used);
            if (used != it->second.size()) return std::nullopt;
            return v;
        } catch (...) {
            return std::nullopt;
        }
    }
    std::optional<std::string> readString(std::string_view g, std::string_view n) const override {
        auto it = values.find(key(g, n));
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void writeInt(std::string_view g, std::string_view n, std::int64_t v) override {
        values[key(g, n)] = std::to_string(v);
    }
    void writeString(std::string_view g, std::string_view n, const std::string& v) override {
        values[key(g, n)] = v;
    }
    static std::string key(std::string_view g, std::string_view n) {
        return std::string(g) + "/" + std::string(n);
    }
    std::map<std::string, std::string> values;
};

MemoryStorage savedDefaults() {
    MemoryStorage s;
    Settings().save(s);
    return s;
}

TEST(Settings, FirstStartTakesTheDefaults) {
    Settings settings(WindowRect{0, 0, 1920, 1080});
    settings.load(MemoryStorage{});
    EXPECT_EQ(settings.window, (WindowRect{560, 144, 800, 600}));
    EXPECT_EQ(settings.portNumber, 1);
    EXPECT_EQ(settings.port, "/dev/ttyUSB0");
    EXPECT_TRUE(settings.highSpeed);
    EXPECT_EQ(settings.fontPercent, 100);
    EXPECT_TRUE(settings.toolbarVisible);
    EXPECT_EQ(settings.splitter, 200);
    // A screen smaller than the window: 90 % of it.
    Settings small(WindowRect{0, 0, 640, 480});
    EXPECT_EQ(small.window, (WindowRect{32, 14, 576, 432}));
}

TEST(Settings, LoadClampsWhatItReads) {
    struct Case {
        const char* name;
        const char* stored;
        int Settings::*field;
        int want;
    } cases[] = {
        {"Global/ComPort", "0", &Settings::portNumber, 1},
        {"Global/ComPort", "300", &Settings::portNumber, 256},
        {"View Option/FontSize Percentage", "10", &Settings::fontPercent, 25},
        {"View Option/FontSize Percentage", "5000", &Settings::fontPercent, 1000},
        {"Setup/ModelType", "263", &Settings::modelType, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStorage s = savedDefaults();
        s.values[c.name] = c.stored;
        Settings settings;
        settings.load(s);
        EXPECT_EQ(settings.*c.field, c.want);
    }
    MemoryStorage s = savedDefaults();
    s.values["Global/ComSpeedHigh"] = "5";
    s.values["Global/ComPort"] = "3";
    s.values.erase("Global/Port");
    Settings settings;
    settings.load(s);
    EXPECT_TRUE(settings.highSpeed);
    EXPECT_EQ(settings.port, "/dev/ttyUSB2") << "a stored port number still names the port";
}

TEST(Settings, AWrongSignatureOrAMissingNumberIsIgnoredWholesale) {
    for (const char* spoil : {"Global/BBT", "View Option/Toolbar Visible", "Window Position/Top"}) {
        SCOPED_TRACE(spoil);
        MemoryStorage s = savedDefaults();
        s.values["View Option/FontSize Percentage"] = "150";
        s.values[spoil] = std::string(spoil) == "Global/BBT" ? "753950" : "not a number";
        Settings settings;
        settings.load(s);
        EXPECT_EQ(settings.fontPercent, 100);
        // ... and the defaults are written back at the end.
        settings.save(s);
        EXPECT_EQ(s.values["Global/BBT"], "753951");
    }
}

TEST(Settings, SaveThenLoadGivesTheSameSettings) {
    Settings a;
    a.port = "/dev/serial/by-id/usb-Cable_1234-if00-port0";
    a.portNumber = 7;
    a.highSpeed = false;
    a.currentDirectory = "/home/tech/radios";
    a.recent.addToFront("/home/tech/radios/b.dat");
    a.recent.addToFront("/home/tech/radios/a.dat");
    a.fontPercent = 150;
    a.toolbarVisible = false;
    a.window = {10, 20, 900, 700};
    a.splitter = 260;
    a.modelType = 6;
    MemoryStorage s;
    a.save(s);
    Settings b;
    b.load(s);
    EXPECT_EQ(b.port, a.port);
    EXPECT_EQ(b.portNumber, 7);
    EXPECT_FALSE(b.highSpeed);
    EXPECT_EQ(b.currentDirectory, a.currentDirectory);
    ASSERT_EQ(b.recent.count(), 2);
    EXPECT_EQ(b.recent.path(0), "/home/tech/radios/a.dat");
    EXPECT_EQ(b.fontPercent, 150);
    EXPECT_FALSE(b.toolbarVisible);
    EXPECT_EQ(b.window, a.window);
    EXPECT_EQ(b.splitter, 260);
    EXPECT_EQ(b.modelType, 6);
}

TEST(Settings, WindowPositionsOfAnEarlierRunAndOfThisOne) {
    MemoryStorage s = savedDefaults();
    Settings settings;
    settings.load(s);
    EXPECT_EQ(settings.findWindow("RptSet", s), nullptr);

    WindowPosition w;
    w.name = "RptSet";
    w.rect = {5, 6, 300, 200};
    w.state = WindowState::Maximized;
    w.currentRow = 4;
    settings.rememberWindow(w);
    EXPECT_EQ(settings.findWindow("RptSet", s)->currentRow, 4);
    settings.save(s);

    Settings later;
    later.load(s);
    const WindowPosition* found = later.findWindow("RptSet", s);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->rect, w.rect);
    EXPECT_EQ(found->state, WindowState::Maximized);
    EXPECT_EQ(found->currentRow, -1) << "grid positions live for one run";
    s.values.erase("EditForm Position/RptSet_WindowState");
    Settings partial;
    partial.load(s);
    EXPECT_EQ(partial.findWindow("RptSet", s), nullptr);
}

TEST(Settings, AWindowFarOutsideComesBackOntoTheWorkArea) {
    const WindowRect area{0, 30, 1280, 994};
    struct Case {
        WindowRect in, want;
    } cases[] = {
        {{5000, 5000, 800, 600}, {1264, 1008, 800, 600}},
        {{-2000, -50, 800, 600}, {-784, 30, 800, 600}},
        {{100, 100, 800, 600}, {100, 100, 800, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Settings::pullOntoWorkArea(c.in, area), c.want);
}

TEST(Recent, NewestFirstWithoutDuplicatesInAnyLetterCase) {
    cmcRecent recent(3);
    recent.addToFront("/r/a.dat");
    recent.addToFront("/r/b.dat");
    recent.addToFront("/r/c.dat");
    recent.addToFront("/R/A.DAT");  // full list, already there: moves, does not grow
    EXPECT_EQ(recent.count(), 3);
    EXPECT_EQ(recent.path(0), "/R/A.DAT");
    EXPECT_EQ(recent.path(2), "/r/b.dat");
    recent.addToFront("/r/d.dat");
    EXPECT_EQ(recent.count(), 3);
    EXPECT_EQ(recent.path(2), "/r/c.dat");
    EXPECT_EQ(recent.entry(0, "/r/"), "d.dat");
    EXPECT_EQ(recent.entry(0, "/elsewhere"), "/r/d.dat");
    EXPECT_EQ(recent.entry(5, "/r"), "");
}

}  // namespace
}  // namespace qx
