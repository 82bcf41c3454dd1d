/*
 * Implements cmcGTex, which reads "#key" entries from a file or from a caller's line array on
 * demand. lookup asks find for the key's node. find searches the keys already indexed, and
 * otherwise calls indexStep to read further until it meets the key or "End_Of_Ovl". lookup then
 * seeks into the entry's text and reads lines through readCached, a most-recent-first cache of up
 * to 64 lines keyed by start position. Each node remembers where the line after its last lookup
 * starts, so reading lines in order does not reread from the entry's start.
 */
#include "overlay/GTex.h"

#include <cstdio>
#include <list>

#include "common/Fatal.h"

namespace qx {
namespace {

// One read yields at most this many characters, line end included; the rest of
// a longer physical line is read as the next line.
constexpr std::size_t kReadBufferSize = 8192;
// Both readers cut a line at this many characters, which leaves room in the fixed read buffer.
constexpr std::size_t kMaxLineChars = kReadBufferSize - 1;
constexpr std::size_t kCacheSize = 64;
// Keys found deeper than this in the list move to its head.
constexpr int kMoveToFrontPosition = 10;
const char* const kEndKey = "End_Of_Ovl";
const char* const kErrorText = "**** ERROR !!! ****";

}  // namespace

struct cmcGTex::Impl {
    // textStart and resumePos are source positions: byte offsets for a file, array indexes for
    // lines. resumeIndex is the line number that starts at resumePos.
    struct KeyNode {
        std::string key;
        std::int64_t textStart;
        int resumeIndex;
        std::int64_t resumePos;
    };

    // The start and length are source positions, so a cache hit can seek past the line just as if
    // it had been read.
    struct CachedLine {
        std::int64_t start;
        std::int64_t length;
        std::string text;
    };

    enum class Lookup { Ok, NoKey, NoLine };

    enum class Kind { None, File, Lines };

    Kind kind = Kind::None;
    std::string path;
    const std::vector<std::string>* lines = nullptr;
    std::FILE* file = nullptr;
    bool open = false;
    // Byte offset in the file, or index of the next line of the array.
    std::int64_t pos = 0;
    std::string buffer;
    std::int64_t scanPos = 0;
    bool scanning = true;
    std::list<KeyNode> keys;
    std::list<CachedLine> cache;  // most recent first
    std::uint64_t rawReads = 0;

    ~Impl() {
        if (file) std::fclose(file);
    }

    bool openSource() {
        if (kind == Kind::File) {
            if (path.empty()) return false;
            // Binary, so positions are byte offsets; line ends are translated by hand.
            file = std::fopen(path.c_str(), "rb");
            if (!file) return false;
        } else if (kind == Kind::Lines) {
            if (!lines) return false;
        } else {
            return false;
        }
        open = true;
        pos = 0;
        return true;
    }

    bool seek(std::int64_t to) {
        if (!open || to < 0) return false;
        // Only a file is actually repositioned. For an array, pos itself is the index of the next
        // line.
        if (file && std::fseek(file, static_cast<long>(to), SEEK_SET) != 0) return false;
        pos = to;
        return true;
    }

    // Reads like a text-mode stream: a CR LF pair is one newline.
    bool readFileLine() {
        // One lock per line and one copy into the buffer, not one of each per
        // character: every text of the program's start is read through here.
        char line[kReadBufferSize];
        std::size_t length = 0;
        flockfile(file);
        while (length < kMaxLineChars) {
            int c = getc_unlocked(file);
            if (c == EOF) break;
            // A CR followed by LF becomes one newline. A lone CR, or a CR at end of file, is kept
            // as an ordinary character.
            if (c == '\r') {
                int next = getc_unlocked(file);
                if (next == '\n') {
                    c = '\n';
                } else if (next != EOF) {
                    std::ungetc(next, file);
                }
            }
            line[length++] = static_cast<char>(c);
            if (c == '\n') break;
        }
        funlockfile(file);
        buffer.assign(line, length);
        // pos is taken from ftell because CR LF translation makes the byte count differ from the
        // buffer length.
        long at = std::ftell(file);
        if (at >= 0) pos = at;
        // An empty buffer means end of file with nothing read.
        return !buffer.empty();
    }

    bool readArrayLine() {
        buffer.clear();
        if (pos < 0 || pos >= static_cast<std::int64_t>(lines->size())) return false;
        const std::string& line = (*lines)[static_cast<std::size_t>(pos)];
        // An array line longer than kMaxLineChars is stored cut and without a newline. Its
        // remainder is dropped, and pos still advances by one.
        buffer.assign(line, 0, kMaxLineChars);
        if (line.size() <= kMaxLineChars) buffer.push_back('\n');
        ++pos;
        return true;
    }

    bool readRaw() {
        if (!open) return false;
        bool ok = file ? readFileLine() : readArrayLine();
        if (ok) ++rawReads;
        return ok;
    }

    bool readCached() {
        // A hit is found by a linear search on start position. It is moved to the front, and the
        // position then skips the line's length.
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            if (it->start != pos) continue;
            buffer = it->text;
            if (!seek(pos + it->length)) return false;
            cache.splice(cache.begin(), cache, it);
            return true;
        }
        std::int64_t start = pos;
        if (!readRaw()) return false;
        // Evict only once a line is really added, so the count never drifts
        // from the entries held.
        if (cache.size() >= kCacheSize) cache.pop_back();
        cache.push_front(CachedLine{start, pos - start, buffer});
        return true;
    }

    // Indexes one more line; returns the node it added, if any.
    KeyNode* indexStep() {
        if (!scanning) return nullptr;
        if (!open && !openSource()) {
            scanning = false;
            return nullptr;
        }
        if (!seek(scanPos) || !readRaw()) {
            scanning = false;
            return nullptr;
        }
        scanPos = pos;
        // Only a line starting with '#' followed by more than a line end becomes a key. Example:
        // "#Title\n" gives "Title", and a last line with no newline takes the whole rest, because
        // npos - 1 is used as the length.
        if (buffer.size() < 2 || buffer[0] != '#' || buffer[1] == '\n') return nullptr;
        std::string key = buffer.substr(1, buffer.find('\n') - 1);
        // textStart and resumePos both point at the line after the header, with resumeIndex 0.
        keys.push_back(KeyNode{std::move(key), pos, 0, pos});
        // Indexing ends at the end key, so any header after it is never indexed.
        if (keys.back().key == kEndKey) scanning = false;
        return &keys.back();
    }

    KeyNode* find(const std::string& key) {
        int position = 0;
        for (auto it = keys.begin(); it != keys.end(); ++it, ++position) {
            if (it->key != key) continue;
            // Only keys deeper than kMoveToFrontPosition move to the head, so the few keys near
            // the head are not reshuffled on every lookup.
            if (position > kMoveToFrontPosition) keys.splice(keys.begin(), keys, it);
            return &*it;
        }
        // indexStep resumes at scanPos rather than pos, because lookups move pos while scanPos
        // keeps the place where indexing stopped.
        while (scanning) {
            KeyNode* added = indexStep();
            if (added && added->key == key) return added;
        }
        return nullptr;
    }

    Lookup lookup(const std::string& key, int n, std::string& out) {
        KeyNode* node = find(key);
        if (!node) return Lookup::NoKey;
        if (n < 0) return Lookup::NoLine;
        int skip;
        if (n < node->resumeIndex) {
            if (!seek(node->textStart)) return Lookup::NoLine;
            skip = 0;
        } else {
            if (!seek(node->resumePos)) return Lookup::NoLine;
            skip = node->resumeIndex;
        }
        for (; skip < n; ++skip) {
            if (!readCached()) return Lookup::NoLine;
        }
        // Entry boundaries are not checked here, so an n past an entry's text returns lines of the
        // next entry, its "#" header included.
        if (!readCached()) return Lookup::NoLine;
        out = buffer.substr(0, buffer.find('\n'));
        node->resumeIndex = n + 1;
        node->resumePos = pos;
        return Lookup::Ok;
    }
};

namespace {

[[noreturn]] void notFound(const std::string& key) {
    fatal("GTEX Error !\nThe index '" + key + "' was not found.");
}

}  // namespace

cmcGTex::cmcGTex() : impl_(new Impl) {}

cmcGTex::~cmcGTex() {
    delete impl_;
}

bool cmcGTex::setFileSource(const std::string& path) {
    // A source can be set only once. A second call of either setter returns false and changes
    // nothing.
    if (impl_->kind != Impl::Kind::None) return false;
    impl_->kind = Impl::Kind::File;
    impl_->path = path;
    return true;
}

bool cmcGTex::setLineSource(const std::vector<std::string>* lines) {
    if (impl_->kind != Impl::Kind::None) return false;
    impl_->kind = Impl::Kind::Lines;
    impl_->lines = lines;
    return true;
}

std::string cmcGTex::text(const std::string& key, int n) {
    std::string out;
    if (!tryText(key, n, out)) notFound(key);
    return out;
}

bool cmcGTex::tryText(const std::string& key, int n, std::string& out) {
    if (impl_->lookup(key, n, out) == Impl::Lookup::Ok) return true;
    // On failure out holds the error marker text, so a caller that ignores the result shows that
    // marker.
    out = kErrorText;
    return false;
}

std::string cmcGTex::message(const std::string& key) {
    std::string out;
    std::string line;
    for (int i = 0;; ++i) {
        Impl::Lookup result = impl_->lookup(key, i, line);
        if (result == Impl::Lookup::NoKey) notFound(key);
        // The last entry of a source may end with the source itself.
        if (result == Impl::Lookup::NoLine) break;
        // Reading stops at the next entry's header line, and also at any text line of this entry
        // that begins with '#'.
        if (!line.empty() && line[0] == '#') break;
        if (i > 0) out += '\n';
        out += line;
    }
    return out;
}

std::uint64_t cmcGTex::rawLinesRead() const {
    return impl_->rawReads;
}

int cmcGTex::keyListPosition(const std::string& key) const {
    int position = 0;
    for (const Impl::KeyNode& node : impl_->keys) {
        if (node.key == key) return position;
        ++position;
    }
    return -1;
}

int cmcGTex::indexedKeyCount() const {
    return static_cast<int>(impl_->keys.size());
}

int cmcGTex::cachedLineCount() const {
    return static_cast<int>(impl_->cache.size());
}

// There is always at least one field. Example: "a\t\tb" gives "a", "" and "b", and an empty line
// gives one empty field.
std::vector<std::string> splitTabFields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\t') {
            fields.emplace_back();
        } else {
            fields.back() += line[i];
        }
    }
    return fields;
}

}  // namespace qx
