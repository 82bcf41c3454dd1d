// Writes the help pages of the desktop program from the overlay files: one
// page with a section per sheet and an anchor per help topic ("#ctx-N", N the
// topic's context number), each saying what its setting takes, in the words
// and choices the sheets show.
//
//   make_help MAIN.OVL HELP.OVL OUT_FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formats/FCacheLists.h"
#include "overlay/CellParser.h"
#include "overlay/GTex.h"
#include "overlay/Names.h"
#include "overlay/SelList.h"
#include "sheets/CellWords.h"
#include "sheets/HeadlessSheet.h"

namespace {

using namespace qx;

// Escapes the four characters that matter in text and in double-quoted attribute values, which are
// the only kind this page writes.
std::string html(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Lines of a help table up to its closing "#", split at the TAB.
std::vector<std::vector<std::string>> table(cmcGTex& help, const std::string& key) {
    std::vector<std::vector<std::string>> rows;
    std::string line;
    // Stops when a line is missing or starts with '#'; empty lines are kept as rows of their own.
    for (int n = 0; help.tryText(key, n, line) && (line.empty() || line[0] != '#'); ++n)
        rows.push_back(splitTabFields(line));
    return rows;
}

// What a cell of the item takes, with a list's choices spelt out.
std::string takes(int item, FCacheSelectionLists& lists, cmcGTex& texts) {
    // When the form names "a choice of LIST" and the overlay has a LIST_Cells text, its captions
    // are listed instead: choices A and B give "one of: A, B". Otherwise, and when the list yields
    // no choices, the form is returned as it is.
    std::string form = acceptedForm(item);
    const std::string marker = "a choice of ";
    const auto at = form.find(marker);
    if (at == std::string::npos) return form;
    const std::string list = form.substr(at + marker.size());
    std::string probe;
    // The text is read only to test that the list exists; its content is not used.
    if (!texts.tryText(list + "_Cells", 0, probe)) return form;
    std::string choices;
    for (const SelectionChoice& c : lists.choices(list, item)) {
        if (!choices.empty()) choices += ", ";
        choices += std::string(c.caption);
    }
    return choices.empty() ? form : "one of: " + choices;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_help MAIN.OVL HELP.OVL OUT_FOLDER\n");
        return 64;
    }
    cmcGTex texts;
    cmcHelpGTex help;
    if (!texts.setFileSource(argv[1]) || !help.setFileSource(argv[2])) return 66;
    CellParser parser(texts);
    cmcFCache cache(texts, parser);
    FCacheSelectionLists lists(cache);

    std::map<std::string, int> contextOf;
    // Rows with fewer than two fields are skipped; a non-numeric context reads as 0 through atoi.
    for (const auto& row : table(help, "GI_AppItem_Context_ID"))
        if (row.size() > 1) contextOf[row[0]] = std::atoi(row[1].c_str());

    // Sheet -> topic -> the items it covers; in the order the table gives.
    std::vector<std::string> sheets;
    std::map<std::string, std::vector<std::string>> topicsOf;
    std::map<std::string, std::vector<int>> itemsOf;
    // A topic "Sheet - Setting" belongs to the text before its first " - ", or to itself when
    // there is none. Sheets and topics keep their first-seen order, repeats are dropped, and item
    // names the lookup does not know add no item.
    for (const auto& row : table(help, "GI_AppItem_Topic_ID")) {
        if (row.size() < 2) continue;
        const std::string& topic = row[1];
        const auto dash = topic.find(" - ");
        const std::string sheet = dash == std::string::npos ? topic : topic.substr(0, dash);
        if (!topicsOf.count(sheet)) sheets.push_back(sheet);
        auto& topics = topicsOf[sheet];
        if (std::find(topics.begin(), topics.end(), topic) == topics.end()) topics.push_back(topic);
        if (const auto id = findItemByName(row[0])) itemsOf[topic].push_back(*id);
    }

    const std::filesystem::path out(argv[3]);
    // This overload throws when the folder cannot be made, which ends the program before the page
    // is opened.
    std::filesystem::create_directories(out);
    std::ofstream page(out / "index.html");
    const std::string title = texts.text("GI_Sys_AppTitle");
    page << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>"
         << html(title) << " help</title>\n<style>body{font-family:sans-serif;max-width:52em;"
         << "margin:2em auto;padding:0 1em;line-height:1.4}h2{border-bottom:1px solid #ccc;"
         << "margin-top:2em}h3{margin-bottom:.2em}p{margin-top:.2em}.takes{color:#2e3440}"
         << "</style></head><body>\n<h1>" << html(title) << "</h1>\n"
         << "<p>Every sheet of the program and every setting on it. Press F1 on a cell, or "
         << "choose Help in its menu, to come to its topic here.</p>\n<h2>Contents</h2>\n<ul>\n";
    // Sheet anchors use the sheet's position, so "#sheet-N" links shift when the topic table's
    // order changes.
    for (std::size_t i = 0; i < sheets.size(); ++i)
        page << "<li><a href=\"#sheet-" << i << "\">" << html(sheets[i]) << "</a></li>\n";
    page << "</ul>\n";
    int topics = 0;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        page << "<h2 id=\"sheet-" << i << "\">" << html(sheets[i]) << "</h2>\n";
        for (const std::string& topic : topicsOf[sheets[i]]) {
            const auto dash = topic.find(" - ");
            const std::string name = dash == std::string::npos ? topic : topic.substr(dash + 3);
            page << "<h3";
            // Only topics found in the context table get a "#ctx-N" anchor, which the program's F1
            // help opens.
            if (contextOf.count(topic)) page << " id=\"ctx-" << contextOf[topic] << "\"";
            page << ">" << html(name) << "</h3>\n";
            // Several items of one topic often take the same input, and each phrase is printed
            // once per topic.
            std::set<std::string> said;
            for (int item : itemsOf[topic]) {
                const std::string what = takes(item, lists, texts);
                // Read-only values and commands say nothing about input.
                if (what == "no typed text" || what == "the value its sheet shows") continue;
                if (!said.insert(what).second) continue;
                page << "<p class=\"takes\">Takes " << html(what) << ".</p>\n";
            }
            ++topics;
        }
    }
    page << "</body></html>\n";
    // The stream state is checked once at the end, so a failed open and any failed write show up
    // here.
    if (!page) {
        std::fprintf(stderr, "make_help: cannot write %s\n", (out / "index.html").c_str());
        return 73;
    }
    std::printf("make_help: %zu sheets, %d topics\n", sheets.size(), topics);
    return 0;
}
