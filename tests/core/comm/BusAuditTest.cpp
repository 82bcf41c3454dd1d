// Every message of the notification bus is sent somewhere in the program and
// heard somewhere: a number only sent is a notice nobody acts on, one only
// heard is a listener waiting for nothing. The audit reads the sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace qx {
namespace {

struct Use {
    std::set<std::string> senders;
    std::set<std::string> listeners;
};
using Sources = std::map<std::string, std::string>;  // file name -> text
using Audit = std::map<std::string, Use>;            // message name -> its use

// The messages BusMessages.h declares, by name.
std::set<std::string> declaredMessages(const std::string& header) {
    static const std::regex declared(R"(constexpr\s+std::uint8_t\s+(k\w+)\s*=)");
    std::set<std::string> names;
    for (std::sregex_iterator it(header.begin(), header.end(), declared), end; it != end; ++it)
        names.insert((*it)[1]);
    return names;
}

// A call that sends, posts or queries a message is a sender (the query's
// replier hears it); a comparison with the type or a case of a switch on it
// is a listener.
Audit audit(const Sources& sources) {
    static const std::regex sent(
        R"(\b(send|sendText|post|postText|postData|query|ask)\s*\(\s*busmsg::(k\w+))");
    static const std::regex heard(R"((case\s+busmsg::(k\w+)\s*:)|(==\s*busmsg::(k\w+)))");
    Audit uses;
    for (const auto& [file, text] : sources) {
        for (std::sregex_iterator it(text.begin(), text.end(), sent), end; it != end; ++it)
            uses[(*it)[2]].senders.insert(file);
        for (std::sregex_iterator it(text.begin(), text.end(), heard), end; it != end; ++it)
            uses[(*it)[2].matched ? (*it)[2].str() : (*it)[4].str()].listeners.insert(file);
    }
    return uses;
}

std::string joined(const std::set<std::string>& files) {
    std::string s;
    for (const std::string& f : files)
        s += (s.empty() ? "" : ", ") + f;
    return s.empty() ? "-" : s;
}

TEST(BusAudit, TellsSendersFromListenersAcrossLines) {
    const Sources sources = {
        {"a.cpp", "bus->send(busmsg::kOne, 1);\nbus_->postText(\n    busmsg::kThree, 0, 0, t);"},
        {"b.cpp", "if (m.type() == busmsg::kOne) {}\nswitch (t) { case busmsg::kTwo: break; }"},
        {"c.h", "RecordRange r() { return ask(busmsg::kFour); }\nconst auto x = busmsg::kFive;"},
    };
    const Audit uses = audit(sources);
    const struct {
        const char* name;
        const char* senders;
        const char* listeners;
    } want[] = {
        {"kOne", "a.cpp", "b.cpp"}, {"kTwo", "-", "b.cpp"}, {"kThree", "a.cpp", "-"},
        {"kFour", "c.h", "-"},      {"kFive", "-", "-"},
    };
    for (const auto& w : want) {
        const auto it = uses.find(w.name);
        const Use none;
        const Use& u = it == uses.end() ? none : it->second;
        EXPECT_EQ(joined(u.senders), w.senders) << w.name;
        EXPECT_EQ(joined(u.listeners), w.listeners) << w.name;
    }
    EXPECT_EQ(declaredMessages("inline constexpr std::uint8_t kOne = 1;  // x\n"
                               "inline constexpr std::uint8_t kTwo = 2;"),
              (std::set<std::string>{"kOne", "kTwo"}));
}

TEST(BusAudit, EveryMessageHasASenderAndAListenerInTheProgram) {
    namespace fs = std::filesystem;
    const fs::path src = fs::path(QX_SOURCE_DIR) / "src";
    Sources sources;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream in(entry.path());
        std::ostringstream text;
        text << in.rdbuf();
        sources[fs::relative(entry.path(), src).string()] = text.str();
    }
    const auto header = sources.find("core/comm/BusMessages.h");
    ASSERT_NE(header, sources.end());
    const std::set<std::string> messages = declaredMessages(header->second);
    ASSERT_FALSE(messages.empty());
    const Audit uses = audit(sources);

    std::ostringstream table;
    for (const std::string& name : messages) {
        const auto it = uses.find(name);
        const Use none;
        const Use& u = it == uses.end() ? none : it->second;
        table << name << "\n  sent by   " << joined(u.senders) << "\n  heard by  "
              << joined(u.listeners) << "\n";
        EXPECT_FALSE(u.senders.empty()) << name << " is never sent: give it a sender or drop it";
        EXPECT_FALSE(u.listeners.empty())
            << name << " is never heard: give it a listener or drop it";
    }
    std::cout << table.str();
}

}  // namespace
}  // namespace qx
