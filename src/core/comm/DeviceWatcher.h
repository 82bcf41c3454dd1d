#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "comm/Task.h"

namespace qx {

// Where the system names serial adapters by what they are: the folder
// appears with the first adapter plugged in.
inline constexpr const char* kSerialByIdFolder = "/dev/serial/by-id";

// Tells which devices (links or device nodes) appear in and go from a few
// folders. The kernel notes changes; a timer of the current host collects them
// every so often, so that a bench that waits for radios all day costs next to
// nothing. A folder that does not exist yet is waited for through the nearest
// folder above it that does, and one removed takes its devices with it.
class DeviceWatcher {
public:
    explicit DeviceWatcher(std::vector<std::string> folders, std::int32_t intervalMs = 100);
    ~DeviceWatcher();
    DeviceWatcher(const DeviceWatcher&) = delete;
    DeviceWatcher& operator=(const DeviceWatcher&) = delete;

    // Reports the devices there already as appearing, then watches. False,
    // with the system's reason in `error`, when the system watches nothing.
    bool start(std::string* error = nullptr);
    void stop();
    // Collects what changed now, without waiting for the timer.
    void check();

    // A device's path: its folder as given, "/", its name.
    std::function<void(const std::string& path)> onAppeared;
    std::function<void(const std::string& path)> onGone;

private:
    struct Folder {
        std::string path;
        std::string watched;  // the folder itself, or the one above it waited through
        std::set<std::string> names;
    };
    static void tick(void* self, cmcTask*);
    void rescan(Folder& folder);
    void watch(Folder& folder, const std::string& path);
    void unwatch(Folder& folder);

    std::vector<Folder> folders_;
    std::int32_t intervalMs_;
    int fd_ = -1;
    // Watched paths, their watch and how many folders use it.
    std::map<std::string, std::pair<int, int>> watches_;
    TaskPtr timer_;
};

}  // namespace qx
