#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/Fatal.h"

namespace qx {

// Bucket of a name in a table of `buckets` buckets. The overlay's names are
// mostly long runs of the same prefix, so each byte also mixes in a stride that
// shrinks whenever the following byte is odd.
unsigned hashBucket(std::string_view name, unsigned buckets);

inline constexpr int kDefaultHashBuckets = 1031;

namespace detail {

// Chained string table; new entries go to the head of their chain. A name
// inserted twice is a fault of the program's own tables or of the overlay.
template <class Value>
class HashTable {
public:
    struct Entry {
        std::string name;
        Value value;
        std::unique_ptr<Entry> next;
    };

    HashTable(int buckets, const char* duplicateText)
        : heads_(static_cast<std::size_t>(buckets > 0 ? buckets : kDefaultHashBuckets)),
          duplicateText_(duplicateText) {}
    ~HashTable() {
        // Chains are unlinked one entry at a time so that a long chain cannot
        // exhaust the stack through nested destructors.
        for (auto& head : heads_) {
            while (head)
                head = std::move(head->next);
        }
    }
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;

    int bucketCount() const { return static_cast<int>(heads_.size()); }

    Entry* find(std::string_view name) const {
        for (Entry* e = heads_[bucketOf(name)].get(); e; e = e->next.get()) {
            if (e->name == name) return e;
        }
        return nullptr;
    }

    Entry& insert(std::string_view name, Value value) {
        if (find(name)) fatal(duplicateText_);
        auto& head = heads_[bucketOf(name)];
        auto entry = std::make_unique<Entry>(Entry{std::string(name), std::move(value), nullptr});
        entry->next = std::move(head);
        head = std::move(entry);
        return *head;
    }

private:
    std::size_t bucketOf(std::string_view name) const {
        return hashBucket(name, static_cast<unsigned>(heads_.size()));
    }

    std::vector<std::unique_ptr<Entry>> heads_;
    const char* duplicateText_;
};

}  // namespace detail

// Name -> 32-bit integer (the name registry, the colour names).
class cmcHash : public detail::HashTable<std::int32_t> {
public:
    explicit cmcHash(int buckets = 0) : HashTable(buckets, "Overlapped Hash table.") {}
};

// Name -> owned object (the selection-list cache).
template <class T>
class cmcHash2 : public detail::HashTable<std::unique_ptr<T>> {
public:
    explicit cmcHash2(int buckets = 0)
        : detail::HashTable<std::unique_ptr<T>>(buckets, "Overlapped Hash2 table.") {}

    T* object(std::string_view name) const {
        auto* e = this->find(name);
        return e ? e->value.get() : nullptr;
    }
};

}  // namespace qx
