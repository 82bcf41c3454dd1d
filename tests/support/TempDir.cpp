/*
 * Gives a test a fresh directory under the system temporary folder that is removed with its
 * contents when the object goes, plus whole-file binary read and write helpers.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qx::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qxtest.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself, so the string must be writable, and
    // afterwards it holds the created name.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Giving the owner full rights first lets remove_all delete what a test left read-only; errors
    // go to ec, so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

}  // namespace qx::test
