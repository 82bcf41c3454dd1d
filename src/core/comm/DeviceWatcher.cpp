#include "comm/DeviceWatcher.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qx {
namespace {

// Whatever changes a folder, or removes or moves it: each is followed by a
// fresh look at the folder, never by trusting the event alone, so an
// overflowing queue loses nothing.
constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Links (by-id names, a test's pseudo-terminals) and device nodes; a file or
// folder beside them is no device.
std::set<std::string> devicesIn(const std::string& folder) {
    std::set<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        const std::string path = folder + "/" + e->d_name;
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode) || S_ISCHR(st.st_mode)) names.insert(e->d_name);
    }
    ::closedir(dir);
    return names;
}

// The nearest folder above `path` that exists.
std::string nearestFolderAbove(const std::string& path) {
    std::filesystem::path p = std::filesystem::path(path).lexically_normal();
    if (!p.has_filename()) p = p.parent_path();
    while (p.has_relative_path()) {
        p = p.parent_path();
        if (isFolder(p.string())) return p.string();
    }
    return p.empty() ? std::string(".") : p.string();
}

}  // namespace

DeviceWatcher::DeviceWatcher(std::vector<std::string> folders, std::int32_t intervalMs)
    : intervalMs_(intervalMs) {
    for (std::string& path : folders) {
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        folders_.push_back({std::move(path), {}, {}});
    }
}

DeviceWatcher::~DeviceWatcher() {
    stop();
}

bool DeviceWatcher::start(std::string* error) {
    if (fd_ >= 0) return true;
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    for (Folder& folder : folders_)
        rescan(folder);
    timer_ = cmcTask::create();
    timer_->setCallback(&DeviceWatcher::tick, this);
    timer_->setInterval(intervalMs_);
    return true;
}

void DeviceWatcher::stop() {
    timer_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    watches_.clear();
    for (Folder& folder : folders_) {
        folder.watched.clear();
        folder.names.clear();
    }
}

void DeviceWatcher::tick(void* self, cmcTask*) {
    static_cast<DeviceWatcher*>(self)->check();
}

void DeviceWatcher::check() {
    if (fd_ < 0) return;
    alignas(inotify_event) char buffer[4096];
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        any = true;
    }
    if (!any) return;
    for (Folder& folder : folders_)
        rescan(folder);
}

void DeviceWatcher::rescan(Folder& folder) {
    std::set<std::string> now;
    if (isFolder(folder.path)) {
        watch(folder, folder.path);
        now = devicesIn(folder.path);
    } else {
        watch(folder, nearestFolderAbove(folder.path));
    }
    // Copies: a callback may stop the watcher.
    const std::set<std::string> before = folder.names;
    folder.names = now;
    const std::string base = folder.path + "/";
    for (const std::string& name : before)
        if (!now.count(name) && onGone) onGone(base + name);
    for (const std::string& name : now)
        if (!before.count(name) && onAppeared) onAppeared(base + name);
}

void DeviceWatcher::watch(Folder& folder, const std::string& path) {
    // A folder removed and made again is a new folder to the kernel: its
    // watch is made again whenever it is looked at.
    if (folder.watched == path && fd_ >= 0) {
        if (const int wd = ::inotify_add_watch(fd_, path.c_str(), kEvents); wd >= 0)
            watches_[path].first = wd;
        return;
    }
    unwatch(folder);
    if (fd_ < 0) return;
    const int wd = ::inotify_add_watch(fd_, path.c_str(), kEvents);
    if (wd < 0) return;
    auto& [id, users] = watches_[path];
    id = wd;
    ++users;
    folder.watched = path;
}

void DeviceWatcher::unwatch(Folder& folder) {
    if (folder.watched.empty()) return;
    auto it = watches_.find(folder.watched);
    if (it != watches_.end() && --it->second.second == 0) {
        ::inotify_rm_watch(fd_, it->second.first);
        watches_.erase(it);
    }
    folder.watched.clear();
}

}  // namespace qx
