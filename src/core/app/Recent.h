#pragma once

#include <string>
#include <vector>

namespace qx {

// The most recently used clone data files, newest first, at most `capacity`.
// Paths compare without regard to letter case, as the files' names are
// treated everywhere else.
class cmcRecent {
public:
    explicit cmcRecent(int capacity = 10) : capacity_(capacity) {}

    // Moves or inserts the path at the front and drops the oldest beyond the
    // capacity.
    void addToFront(const std::string& path);
    // The same at the back, for loading the list in order.
    void append(const std::string& path);
    void clear() { entries_.clear(); }

    int count() const { return static_cast<int>(entries_.size()); }
    int capacity() const { return capacity_; }
    // The full path; empty beyond the count.
    std::string path(int i) const;
    // For menus: the file name alone when the file lies in `folder`, else the
    // full path; empty beyond the count.
    std::string entry(int i, const std::string& folder) const;

private:
    void removeEqual(const std::string& path);
    void trim();

    int capacity_;
    std::vector<std::string> entries_;
};

}  // namespace qx
