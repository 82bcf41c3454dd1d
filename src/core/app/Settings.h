#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Recent.h"

namespace qx {

// Where the settings are kept: groups of named integer and text values. The
// desktop program keeps them in an INI file in the user's config folder;
// tests keep them in memory.
class SettingsStorage {
public:
    virtual ~SettingsStorage() = default;
    // None when the value is missing or is not of the asked type.
    virtual std::optional<std::int64_t> readInt(std::string_view group,
                                                std::string_view name) const = 0;
    virtual std::optional<std::string> readString(std::string_view group,
                                                  std::string_view name) const = 0;
    virtual void writeInt(std::string_view group, std::string_view name, std::int64_t value) = 0;
    virtual void writeString(std::string_view group, std::string_view name,
                             const std::string& value) = 0;
};

// A rectangle in pixels.
struct WindowRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowRect&) const = default;
};

enum class WindowState { Normal = 0, Minimized = 1, Maximized = 2 };

// Where a secondary window was. Only the rectangle and the state are kept
// between runs; the grid positions live for the run only.
struct WindowPosition {
    std::string name;
    WindowRect rect;
    WindowState state = WindowState::Normal;
    int currentCol = -1, currentRow = -1;
    int topCol = -1, topRow = -1;
    int extra = 0;
};

// The user's preferences, loaded at start and written once at the end.
class Settings {
public:
    static constexpr std::int64_t kSignature = 753951;

    // The work area the defaults are placed in.
    explicit Settings(WindowRect screen = {0, 0, 1024, 768}) : screen_(screen) { reset(); }

    // All defaults when the signature is missing or wrong, or any integer value
    // is missing or unreadable.
    void load(const SettingsStorage& storage);
    void reset();
    // Writes only valid settings (a second instance never reaches this).
    void save(SettingsStorage& storage) const;

    // A remembered window: first those of this run, then those stored by an
    // earlier one (when all five values are there); none keeps the window's
    // own place.
    const WindowPosition* findWindow(const std::string& name, const SettingsStorage& storage);
    void rememberWindow(const WindowPosition& position);

    // The main window's rectangle pulled onto the work area, at least 16
    // pixels of it inside on the right and bottom and never above the top.
    static WindowRect pullOntoWorkArea(WindowRect window, WindowRect workArea);

    // A file was opened, saved, imported or exported: the file dialogs open
    // in its folder from now on, this run and the next.
    void rememberFolderOf(const std::string& path);

    std::int64_t signature = kSignature;
    cmcRecent recent{10};
    int fontPercent = 100;
    bool toolbarVisible = true;
    // The grid marks the cells changed since the image was saved or read.
    bool markChanges = true;
    // The serial port as a device path; the number is what older settings
    // and the port menu use (n is /dev/ttyUSB(n-1)).
    std::string port;
    int portNumber = 1;
    bool highSpeed = true;
    // Every read and write is kept in the archive; where, when the
    // environment or the command line does not say (empty: the file in the
    // user's data folder).
    bool archive = true;
    std::string archiveLocation;
    std::string currentDirectory;
    WindowRect window;
    int splitter = 200;
    int modelType = 0;

private:
    WindowRect screen_;
    std::vector<WindowPosition> windows_;
};

}  // namespace qx
