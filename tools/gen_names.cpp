// Writes the item and cell-type name table and the id header from the lists in
// tools/names. Run after changing a list:
//   gen_names tools/names src/core/overlay
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "overlay/NameSource.h"

namespace {

// Reads in binary mode so the parser sees the file's bytes unchanged, line endings included;
// returns false only when the file cannot be opened, and then leaves `text` untouched.
bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// Truncates any earlier output, and judges success after the flush, so a failed open and a failed
// write both return false.
bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    // Needs exactly two arguments: the folder holding items.txt and cell_types.txt, and the folder
    // that receives NameTable.cpp and ItemIds.h.
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_names LIST_FOLDER OUTPUT_FOLDER\n");
        return 64;
    }
    const std::string from = argv[1], to = argv[2];
    std::string items, cellTypes, error;
    if (!readFile(from + "/items.txt", items) || !readFile(from + "/cell_types.txt", cellTypes)) {
        std::fprintf(stderr, "gen_names: cannot read the lists in %s\n", from.c_str());
        return 1;
    }
    qx::NameLists lists;
    // Both lists are parsed before anything is written, so a list error leaves the output folder
    // as it was.
    if (!qx::parseNameLists(items, cellTypes, lists, error)) {
        std::fprintf(stderr, "gen_names: %s\n", error.c_str());
        return 1;
    }
    // Because of the short-circuit, ItemIds.h is written only after NameTable.cpp was written
    // successfully.
    if (!writeFile(to + "/NameTable.cpp", qx::renderNameTable(lists)) ||
        !writeFile(to + "/ItemIds.h", qx::renderItemIds(lists))) {
        std::fprintf(stderr, "gen_names: cannot write into %s\n", to.c_str());
        return 1;
    }
    return 0;
}
