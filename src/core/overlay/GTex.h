#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx {

// Keyed, line-oriented reader of an overlay file (or of a caller's array of
// lines). Indexes lazily, one line at a time, only as far as the wanted key.
// A key that cannot be found is fatal. The overlay files are UTF-8 and their
// texts are handed out as they stand, so every text reaches a screen in UTF-8.
class cmcGTex {
public:
    cmcGTex();
    virtual ~cmcGTex();
    cmcGTex(const cmcGTex&) = delete;
    cmcGTex& operator=(const cmcGTex&) = delete;

    // Each succeeds only while no source is set. Opening is deferred to the
    // first lookup. The line array stays the caller's and must outlive the table.
    bool setFileSource(const std::string& path);
    bool setLineSource(const std::vector<std::string>* lines);

    // Line n of the key, without its line end. Missing key or read past the
    // end of the source: fatal "GTEX Error !\nThe index '%s' was not found.".
    std::string text(const std::string& key, int n = 0);

    // Lines 0, 1, ... of the key up to the first line beginning with "#",
    // joined with "\n".
    std::string message(const std::string& key);

    // Like text(), but reports a failure instead of ending the process.
    bool tryText(const std::string& key, int n, std::string& out);

    // Observations for tests and benchmarks.
    std::uint64_t rawLinesRead() const;  // lines read from the source, cache misses and indexing
    int keyListPosition(const std::string& key) const;  // 0-based, -1 when not indexed
    int indexedKeyCount() const;
    int cachedLineCount() const;

private:
    struct Impl;
    Impl* impl_;
};

// The help overlay: the same reader with the topic and context lookups.
class cmcHelpGTex : public cmcGTex {
public:
    // Steps of the help context lookup once the name to look for and its topic
    // key are known: the first line of `topicKey` whose field 0 equals `name`
    // gives the topic; the last line of GI_AppItem_Context_ID whose field 0
    // equals the topic gives the context number. No match: 0.
    int helpContext(const std::string& topicKey, const std::string& name);
};

// Splits a help-overlay line at TAB characters.
std::vector<std::string> splitTabFields(const std::string& line);

}  // namespace qx
