/*
 * Keeps the recent-file list duplicate-free and bounded: both insert paths first drop any entry
 * equal to the new one ignoring case, insert it, then trim to capacity. Menu entries shorten a
 * path to its file name when its folder matches the given one.
 */
#include "app/Recent.h"

#include <algorithm>
#include <cctype>

namespace qx {
namespace {

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    // Each char goes through unsigned char before tolower, since a negative char value is
    // undefined input for it.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string withoutTrailingSeparator(std::string folder) {
    // Stops at one character, so "/" stays the root rather than becoming empty.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

}  // namespace

void cmcRecent::removeEqual(const std::string& path) {
    std::erase_if(entries_, [&](const std::string& e) { return sameIgnoringCase(e, path); });
}

void cmcRecent::trim() {
    // A negative capacity is taken as 0 and empties the list.
    if (count() > capacity_) entries_.resize(static_cast<std::size_t>(std::max(capacity_, 0)));
}

void cmcRecent::addToFront(const std::string& path) {
    // Removing first makes a re-added path move to the front instead of appearing twice.
    removeEqual(path);
    entries_.insert(entries_.begin(), path);
    trim();
}

void cmcRecent::append(const std::string& path) {
    removeEqual(path);
    entries_.push_back(path);
    trim();
}

std::string cmcRecent::path(int i) const {
    return i >= 0 && i < count() ? entries_[static_cast<std::size_t>(i)] : std::string();
}

std::string cmcRecent::entry(int i, const std::string& folder) const {
    const std::string p = path(i);
    const std::size_t slash = p.rfind('/');
    if (slash == std::string::npos) return p;
    // A file directly in the root has "/" as its folder. For example, "/home/u/x.dat" with folder
    // "/home/u/" gives "x.dat".
    const std::string own = slash == 0 ? "/" : p.substr(0, slash);
    if (!folder.empty() && sameIgnoringCase(own, withoutTrailingSeparator(folder)))
        return p.substr(slash + 1);
    return p;
}

}  // namespace qx
