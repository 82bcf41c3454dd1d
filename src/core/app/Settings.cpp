/*
 * Maps the Settings fields onto named values in groups of a SettingsStorage and back. load starts
 * from the defaults of reset and takes stored values only when the signature matches and every
 * required integer is present; optional values such as the port path, recent files, mark changes
 * and the archive fill in after that. Secondary window positions are read by findWindow when first
 * asked for and cached in windows_ with the newest first, and save writes that cache back.
 */
#include "app/Settings.h"

#include <algorithm>
#include <filesystem>

#include "comm/PortName.h"

namespace qx {
namespace {

// These group names, with the value names below, are the storage keys; renaming one makes load
// miss values already stored under the old name.
constexpr std::string_view kGlobal = "Global";
constexpr std::string_view kRecentGroup = "Recent File List";
constexpr std::string_view kView = "View Option";
constexpr std::string_view kArchiveGroup = "Archive";
constexpr std::string_view kWindow = "Window Position";
constexpr std::string_view kSetup = "Setup";
constexpr std::string_view kWindows = "EditForm Position";

// Clamps in 64 bits before narrowing, so a stored 5000000000 becomes hi instead of wrapping to
// some int.
int clampInt(std::int64_t v, int lo, int hi) {
    return static_cast<int>(std::clamp<std::int64_t>(v, lo, hi));
}

// The key of one value of a named window, e.g. window "Bank" and "Left" give "Bank_Left".
std::string windowValue(const std::string& window, std::string_view what) {
    return window + "_" + std::string(what);
}

}  // namespace

void Settings::reset() {
    signature = kSignature;
    portNumber = 1;
    port = portPathForNumber(1);
    highSpeed = true;
    archive = true;
    archiveLocation.clear();
    currentDirectory.clear();
    recent.clear();
    fontPercent = 100;
    toolbarVisible = true;
    // On a 1024x768 work area at 0,0: width 800, height 600, left (1024-800)/2 = 112, top
    // 0.3*(768-600) = 50, so the window sits a little above centre.
    window.width = std::min(800, static_cast<int>(0.9 * screen_.width));
    window.height = std::min(600, static_cast<int>(0.9 * screen_.height));
    window.left = screen_.left + (screen_.width - window.width) / 2;
    window.top = screen_.top + static_cast<int>(0.3 * (screen_.height - window.height));
    splitter = 200;
    modelType = 0;
}

void Settings::rememberFolderOf(const std::string& path) {
    // An empty path, or one absolute() cannot resolve, leaves the remembered folder as it was.
    if (path.empty()) return;
    // A relative path names a folder only against where the program runs.
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    // "/home/u/a.dat" gives "/home/u".
    if (!ec) currentDirectory = full.parent_path().string();
}

void Settings::load(const SettingsStorage& s) {
    // Resetting first is what makes every early return below leave pure defaults, even when a
    // previous load had set other values.
    reset();
    const auto bbt = s.readInt(kGlobal, "BBT");
    const auto comPort = s.readInt(kGlobal, "ComPort");
    const auto speed = s.readInt(kGlobal, "ComSpeedHigh");
    const auto font = s.readInt(kView, "FontSize Percentage");
    const auto toolbar = s.readInt(kView, "Toolbar Visible");
    const auto left = s.readInt(kWindow, "Left");
    const auto top = s.readInt(kWindow, "Top");
    const auto width = s.readInt(kWindow, "Width");
    const auto height = s.readInt(kWindow, "Height");
    const auto split = s.readInt(kWindow, "SplitterV");
    const auto model = s.readInt(kSetup, "ModelType");
    if (!bbt || *bbt != kSignature || !comPort || !speed || !font || !toolbar || !left || !top ||
        !width || !height || !split || !model)
        return;

    // Out-of-range port numbers are pulled into 1..256.
    portNumber = clampInt(*comPort, 1, 256);
    port = s.readString(kGlobal, "Port").value_or("");
    // Settings holding only a number get the device path derived from it.
    if (port.empty()) port = portPathForNumber(portNumber);
    highSpeed = clampInt(*speed, 0, 1) != 0;
    currentDirectory = s.readString(kGlobal, "Current Directory").value_or("");
    // Reads Recent0 up to Recent9 for the default capacity of 10; append keeps them in stored
    // order, newest first.
    for (int i = 0; i < recent.capacity(); ++i) {
        // A missing entry leaves no hole in the middle of the list.
        const std::string path =
            s.readString(kRecentGroup, "Recent" + std::to_string(i)).value_or("");
        if (!path.empty()) recent.append(path);
    }
    // Percentages outside 25..1000 are pulled to the nearer bound.
    fontPercent = clampInt(*font, 25, 1000);
    toolbarVisible = *toolbar != 0;
    // Settings of older runs go without it.
    if (const auto marks = s.readInt(kView, "Mark Changes")) markChanges = *marks != 0;
    if (const auto kept = s.readInt(kArchiveGroup, "Record")) archive = *kept != 0;
    archiveLocation = s.readString(kArchiveGroup, "Location").value_or("");
    window = {static_cast<int>(*left), static_cast<int>(*top), static_cast<int>(*width),
              static_cast<int>(*height)};
    splitter = static_cast<int>(*split);
    // Only the low byte is kept: a stored 258 gives model type 2.
    modelType = static_cast<int>(*model & 0xFF);
}

void Settings::save(SettingsStorage& s) const {
    // signature is a public field, so any other value in it suppresses the whole save.
    if (signature != kSignature) return;
    s.writeInt(kGlobal, "BBT", signature);
    s.writeInt(kGlobal, "ComPort", portNumber);
    s.writeString(kGlobal, "Port", port);
    s.writeInt(kGlobal, "ComSpeedHigh", highSpeed ? 1 : 0);
    s.writeString(kGlobal, "Current Directory", currentDirectory);
    s.writeInt(kArchiveGroup, "Record", archive ? 1 : 0);
    s.writeString(kArchiveGroup, "Location", archiveLocation);
    for (int i = 0; i < recent.count(); ++i)
        s.writeString(kRecentGroup, "Recent" + std::to_string(i), recent.path(i));
    s.writeInt(kView, "FontSize Percentage", fontPercent);
    s.writeInt(kView, "Toolbar Visible", toolbarVisible ? 1 : 0);
    s.writeInt(kView, "Mark Changes", markChanges ? 1 : 0);
    s.writeInt(kWindow, "Left", window.left);
    s.writeInt(kWindow, "Top", window.top);
    s.writeInt(kWindow, "Width", window.width);
    s.writeInt(kWindow, "Height", window.height);
    s.writeInt(kWindow, "SplitterV", splitter);
    s.writeInt(kSetup, "ModelType", modelType);
    // Every window held in windows_ is written, whether rememberWindow set it this run or
    // findWindow only read it from storage.
    for (const WindowPosition& w : windows_) {
        s.writeInt(kWindows, windowValue(w.name, "Left"), w.rect.left);
        s.writeInt(kWindows, windowValue(w.name, "Top"), w.rect.top);
        s.writeInt(kWindows, windowValue(w.name, "Width"), w.rect.width);
        s.writeInt(kWindows, windowValue(w.name, "Height"), w.rect.height);
        s.writeInt(kWindows, windowValue(w.name, "WindowState"), static_cast<int>(w.state));
    }
}

const WindowPosition* Settings::findWindow(const std::string& name, const SettingsStorage& s) {
    // Names match exactly, with case.
    for (const WindowPosition& w : windows_)
        if (w.name == name) return &w;
    // Stored window positions are used only under a valid signature, as with the main settings.
    if (signature != kSignature) return nullptr;
    const auto left = s.readInt(kWindows, windowValue(name, "Left"));
    const auto top = s.readInt(kWindows, windowValue(name, "Top"));
    const auto width = s.readInt(kWindows, windowValue(name, "Width"));
    const auto height = s.readInt(kWindows, windowValue(name, "Height"));
    const auto state = s.readInt(kWindows, windowValue(name, "WindowState"));
    if (!left || !top || !width || !height || !state) return nullptr;
    WindowPosition w;
    w.name = name;
    w.rect = {static_cast<int>(*left), static_cast<int>(*top), static_cast<int>(*width),
              static_cast<int>(*height)};
    // An unknown stored state is pulled into range: 7 becomes Maximized, -1 Normal.
    w.state = static_cast<WindowState>(clampInt(*state, 0, 2));
    // Cached at the front so the next lookup needs no storage. The returned pointer points into
    // windows_ and is valid only until that vector changes, e.g. by rememberWindow or another
    // findWindow that reads storage.
    windows_.insert(windows_.begin(), w);
    return &windows_.front();
}

void Settings::rememberWindow(const WindowPosition& position) {
    // Erasing by name first keeps each window name in windows_ at most once.
    std::erase_if(windows_, [&](const WindowPosition& w) { return w.name == position.name; });
    windows_.insert(windows_.begin(), position);
}

WindowRect Settings::pullOntoWorkArea(WindowRect w, WindowRect area) {
    const int right = area.left + area.width;
    const int bottom = area.top + area.height;
    // With a work area {0,0,1024,768}, a left of 2000 becomes 1008, leaving 16 pixels inside.
    if (w.left > right - 16) w.left = right - 16;
    if (w.top > bottom - 16) w.top = bottom - 16;
    // A window 300 wide at left -500 ends at -200, so its left becomes 0-300+16 = -284, keeping 16
    // pixels of its right edge visible.
    if (w.left + w.width < area.left + 16) w.left = area.left - w.width + 16;
    if (w.top < area.top) w.top = area.top;
    return w;
}

}  // namespace qx
