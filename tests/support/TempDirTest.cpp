/*
 * Gives each test a fresh folder below the session's root, with the environment's home, data,
 * config, cache, runtime and temporary folders pointed inside it and the test's own files under
 * its "work" folder, and removes that whole folder in TearDown. The free helpers write, read,
 * shell-quote and remove files by their exact byte names, both for tests and for TestMain, which
 * uses PointEnvironmentInto and RemoveTree for the whole session.
 */
#include "support/TempDirTest.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ExactFileNames.h"

namespace quorvel::test {

namespace {

// TestMain sets the variable to the session's folder; without it, tests fall back to /tmp.
std::string SessionRoot()
{
    const char* base = std::getenv("QUORVEL_TEST_ROOT");
    return base ? base : "/tmp";
}

void MakeFolders(const std::string& path)
{
    // Makes every folder along an absolute path and ignores failures, so folders that already
    // exist pass: for "/tmp/a/b" it tries "/tmp", then "/tmp/a", then "/tmp/a/b", where find
    // returns npos and substr takes the whole path.
    for (size_t pos = 1; pos != std::string::npos;) {
        pos = path.find('/', pos + 1);
        ::mkdir(path.substr(0, pos).c_str(), 0700);
    }
}

}  // namespace

void PointEnvironmentInto(const std::string& root)
{
    const struct {
        const char* variable;
        const char* folder;
    } table[] = {
        {"HOME", "home"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_RUNTIME_DIR", "runtime"},
        {"TMPDIR", "tmp"},
    };
    for (const auto& entry : table) {
        const std::string folder = root + "/" + entry.folder;
        MakeFolders(folder);
        ::setenv(entry.variable, folder.c_str(), 1);
    }
}

void TempDirTest::SetUp()
{
    std::string pattern = SessionRoot() + "/quorvel-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    PointEnvironmentInto(pattern);
    MakeFolders(pattern + "/work");
    // The trailing separator lets PathOf join by plain concatenation, and TearDown strips exactly
    // "/work/" to find the folder mkdtemp made.
    root = wxString::FromUTF8(pattern + "/work/");
}

void TempDirTest::TearDown()
{
    // Empty when SetUp failed before root was set; there is nothing to remove.
    if (root.empty())
        return;
    std::string top = root.utf8_string();
    top.erase(top.size() - std::string("/work/").size());
    ::chmod((top + "/work").c_str(), 0700);
    RemoveTree(top);
}

wxString TempDirTest::PathOf(const wxString& relative) const
{
    return root + relative;
}

wxString TempDirTest::WriteFile(const wxString& relative, const std::string& bytes) const
{
    const wxString path = PathOf(relative);
    WriteBytes(path, bytes);
    return path;
}

void WriteBytes(const wxString& path, const std::string& bytes)
{
    const std::string native = platform::BytesOfName(path);
    MakeFolders(native.substr(0, native.rfind('/')));
    std::ofstream out(native, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    ASSERT_TRUE(out.good()) << "cannot write " << native;
}

std::string ReadBytes(const wxString& path)
{
    std::ifstream in(platform::BytesOfName(path), std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << platform::BytesOfName(path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string ShellQuoted(const wxString& path)
{
    std::string quoted = "'";
    for (const char c : platform::BytesOfName(path)) {
        // Each quote closes the quoted text, adds an escaped quote and reopens it: a'b becomes
        // 'a'\''b'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// FTW_DEPTH visits a folder's entries before the folder itself, so each folder is empty when
// removed; FTW_PHYS removes links without following them.
void RemoveTree(const std::string& path)
{
    ::nftw(
        path.c_str(),
        [](const char* entry, const struct stat*, int type, struct FTW*) {
            // Only a folder needs the permission for its entries to go; a
            // file may share its mode with links outside the tree, and a
            // link's mode would be its target's.
            if (type == FTW_DP || type == FTW_DNR)
                ::chmod(entry, 0700);
            // Every result is 0, so a removal that fails does not stop the walk.
            return ::remove(entry) == 0 ? 0 : 0;
        },
        32, FTW_DEPTH | FTW_PHYS);
}

}  // namespace quorvel::test
