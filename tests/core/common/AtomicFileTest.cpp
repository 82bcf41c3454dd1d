/*
 * Tests writeFileAtomically and probeFileWrite inside a TempDir. They check the content and
 * permission bits after a file is replaced or created. They check that each failure reports the
 * same errno that probeFileWrite predicts. They also check that the folder holds exactly the
 * entries it held before, so no temporary file is left behind. Small helpers list a folder's
 * entries, read a path's permission bits, and set the umask for one scope.
 */
#include <gtest/gtest.h>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "common/AtomicFile.h"
#include "support/TempDir.h"

namespace qx {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Only the bare names are collected, and in a set, so that two listings compare equal whatever
// order the directory gives.
std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

mode_t modeOf(const std::string& path) {
    // The return of stat is not checked, so a path that cannot be read gives the zeroed struct and
    // a mode of 0.
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits.
    return st.st_mode & 07777;
}

// Sets the process-wide umask while the object lives and restores the previous mask in its
// destructor, so every file created in that scope is affected.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }

private:
    mode_t previous_;
};

TEST(AtomicFile, AReplacedFileKeepsItsModeAndANewOneGetsThatOfAPlainCreate) {
    TempDir dir;
    // Each pass rewrites the same kept.csv under a different mode, so a replacement that fell back
    // to a default mode would fail on at least one pass.
    for (const mode_t mode : {0600, 0644, 0640}) {
        SCOPED_TRACE(mode);
        const std::string path = dir.file("kept.csv");
        writeFile(path, "old");
        ::chmod(path.c_str(), mode);
        ASSERT_TRUE(writeFileAtomically(path, "new"));
        EXPECT_EQ(readFile(path), "new");
        EXPECT_EQ(modeOf(path), mode);
    }
    const Umask mask(027);
    const FileWrite created = writeFileAtomically(dir.file("new.csv"), "made");
    ASSERT_TRUE(created);
    // With umask 027 a new file gets 0666 & ~0027 = 0640.
    EXPECT_EQ(modeOf(dir.file("new.csv")), 0640u) << "0666 less the umask";
    // The set holds only the two targets, which shows that no temporary file stayed behind after
    // either write.
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"kept.csv", "new.csv"}));

    // The temporary file's name fits beside a target of the longest name.
    const std::string longest = dir.file(std::string(NAME_MAX, 'x'));
    EXPECT_TRUE(writeFileAtomically(longest, "long"));
    EXPECT_EQ(readFile(longest), "long");
}

// A write that cannot be made gives the system's own reason, the same the
// probe gives beforehand, and leaves the folder exactly as it was.
void expectRefused(const std::string& folder, const std::string& path, int error) {
    SCOPED_TRACE(path);
    // The listing is taken before the attempt so that a leftover temporary file or a partly
    // written target would show up as a difference afterwards.
    const std::set<std::string> before = filesIn(folder);
    EXPECT_EQ(probeFileWrite(path), error);
    const FileWrite w = writeFileAtomically(path, "new plan\r\n");
    EXPECT_EQ(w.error, error);
    EXPECT_FALSE(w.opened);
    EXPECT_EQ(filesIn(folder), before);
}

TEST(AtomicFile, AFailureNamesItsCauseAndLeavesEverythingAsItWas) {
    TempDir dir;
    writeFile(dir.file("file"), "");
    std::filesystem::create_directory(dir.file("folder"));
    // The refusals in order: a missing parent folder gives ENOENT, a regular file used as a parent
    // gives ENOTDIR, a folder as the target gives EISDIR, and a device file gives ENOTSUP.
    expectRefused(dir.path(), dir.file("missing/plan.csv"), ENOENT);
    expectRefused(dir.path(), dir.file("file/plan.csv"), ENOTDIR);
    expectRefused(dir.path(), dir.file("folder"), EISDIR);
    expectRefused(dir.path(), "/dev/null", ENOTSUP);

    // A probe that may write leaves no trace either.
    EXPECT_EQ(probeFileWrite(dir.file("new.csv")), 0);
    // The probe returned 0 for new.csv, yet only the two entries made above remain.
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"file", "folder"}));
}

TEST(AtomicFile, AReadOnlyFileOrFolderIsLeftAsItWas) {
    // Root is not stopped by permission bits, so the expected EACCES refusals would not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
    TempDir dir;
    const std::string old = dir.file("old.csv");
    writeFile(old, "old plan\r\n");
    ::chmod(old.c_str(), 0444);
    // The read-only file is refused even though its folder is still writable.
    expectRefused(dir.path(), old, EACCES);
    ::chmod(old.c_str(), 0644);
    ::chmod(dir.path().c_str(), 0555);
    expectRefused(dir.path(), old, EACCES);
    expectRefused(dir.path(), dir.file("new.csv"), EACCES);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(readFile(old), "old plan\r\n");
}

}  // namespace
}  // namespace qx
