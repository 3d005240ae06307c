// The program's runtime folder: where it is, with and without a usable
// XDG_RUNTIME_DIR, what stands in its place that is refused, and how the
// user's own folder is made private again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filefn.h>

#include "platform/Folders.h"
#include "support/FolderNames.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"

namespace quorvel::test {
namespace {

// Keeps XDG_RUNTIME_DIR, XDG_CACHE_HOME and TMPDIR as they stand after the base SetUp, so tests
// can set and unset the variables and still work out where the folder is expected.
class RuntimeFolderTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Copies are taken once here, so a later setenv or unsetenv by a test leaves these values,
        // and the expected paths built from them, unchanged.
        runtime = std::getenv("XDG_RUNTIME_DIR");
        cache = std::getenv("XDG_CACHE_HOME");
        temporary = std::getenv("TMPDIR");
    }
    // Where the folder goes without a usable XDG_RUNTIME_DIR.
    std::string InCache() const { return cache + "/quorvel/run"; }
    // With a usable XDG_RUNTIME_DIR the folder is a "quorvel" folder directly inside it, with no
    // "run" level as in the cache.
    std::string InRuntime() const { return runtime + "/quorvel"; }
    // Sets or unsets XDG_RUNTIME_DIR and says where the folder then goes.
    std::string UseRuntimeVariable(bool withRuntimeVariable) const
    {
        // Setting restores the value kept at SetUp, not the live one, since an earlier case may
        // have unset the variable.
        if (!withRuntimeVariable) {
            ::unsetenv("XDG_RUNTIME_DIR");
            return InCache();
        }
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        return InRuntime();
    }

    std::string runtime;
    std::string cache;
    std::string temporary;
};

// Uses lstat, so a link is reported as a link rather than as its target; 0 when nothing is there,
// which lets a check for 0 mean "nothing was made".
mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode;
}

bool RunAsRoot()
{
    // Only an effective uid of 0 can chown entries to another owner; the cases that need another
    // user's files are left out or skipped without it.
    return ::geteuid() == 0;
}

TEST_F(RuntimeFolderTest, IsInTheUsersRuntimeFolderOrElseInTheUsersCacheFolder)
{
    const std::string openToAll = PathOf("open-to-all").utf8_string();
    ASSERT_EQ(::mkdir(openToAll.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(openToAll.c_str(), 0777), 0);
    const std::string othersFolder = PathOf("others").utf8_string();
    ASSERT_EQ(::mkdir(othersFolder.c_str(), 0700), 0);
    // When the chown cannot be done, the "another user" case below gets nullptr and so runs as an
    // unset XDG_RUNTIME_DIR, still expecting the cache folder.
    const bool othersFolderMade = RunAsRoot() && ::chown(othersFolder.c_str(), 65534, 65534) == 0;
    // With XDG_CACHE_HOME unset or relative, the cache base falls back to $HOME/.cache.
    const std::string cacheFallback = std::string(std::getenv("HOME")) + "/.cache/quorvel/run";
    // Only the path is asked for here, with the variables as SetUp left them; it ends in "/" and
    // nothing is created.
    EXPECT_EQ(platform::RuntimeFolderPath(), wxString::FromUTF8(InRuntime() + "/"));
    EXPECT_EQ(ModeOf(InRuntime()), 0u) << "finding the folder makes nothing";

    const struct {
        const char* what;
        const char* runtimeVariable;  // nullptr: unset
        const char* cacheVariable;    // nullptr: unset
        std::string expected;
    } cases[] = {
        {"with XDG_RUNTIME_DIR", runtime.c_str(), cache.c_str(), InRuntime()},
        {"without XDG_RUNTIME_DIR", nullptr, cache.c_str(), InCache()},
        {"with an empty XDG_RUNTIME_DIR", "", cache.c_str(), InCache()},
        {"with a relative XDG_RUNTIME_DIR", "run", cache.c_str(), InCache()},
        {"with an XDG_RUNTIME_DIR that is missing", "/nonexistent/run", cache.c_str(), InCache()},
        {"with an XDG_RUNTIME_DIR that others can write", openToAll.c_str(), cache.c_str(), InCache()},
        {"with an XDG_RUNTIME_DIR of another user", othersFolderMade ? othersFolder.c_str() : nullptr, cache.c_str(),
         InCache()},
        {"without XDG_CACHE_HOME either", nullptr, nullptr, cacheFallback},
        {"with a relative XDG_CACHE_HOME", nullptr, "cache", cacheFallback},
    };
    // Both variables are set or unset before each call, so no case inherits the previous one's
    // environment; folders made by earlier cases stay and must be found again.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        for (const auto& [variable, value] : {std::pair{"XDG_RUNTIME_DIR", each.runtimeVariable},
                                              std::pair{"XDG_CACHE_HOME", each.cacheVariable}}) {
            if (value)
                ::setenv(variable, value, 1);
            else
                ::unsetenv(variable);
        }
        EXPECT_EQ(platform::RuntimeFolderPath(), wxString::FromUTF8(each.expected + "/"));
        wxString why;
        // Unlike RuntimeFolderPath, RuntimeFolder makes the folder, and with mode 0700, as the
        // next check shows.
        EXPECT_EQ(platform::RuntimeFolder(&why), wxString::FromUTF8(each.expected + "/")) << why;
        EXPECT_EQ(ModeOf(each.expected), S_IFDIR | 0700u);
        EXPECT_EQ(platform::RuntimeFolder(), wxString::FromUTF8(each.expected + "/")) << "found again";
    }
    // The relative values "run" and "cache" would land in the current folder if taken as given.
    EXPECT_FALSE(wxDirExists("run")) << "nothing is made relative to the current folder";
    EXPECT_TRUE(NamesIn(temporary).empty()) << "nothing in the shared temporary folder";
    EXPECT_TRUE(NamesIn(openToAll).empty());
}

TEST_F(RuntimeFolderTest, ALinkAFileOrAnotherUsersFolderInItsPlaceIsRefused)
{
    const std::string elsewhere = PathOf("elsewhere").utf8_string();
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((elsewhere + "/run").c_str(), 0700), 0);
    struct Case {
        const char* what;
        bool withRuntimeVariable;
        std::string place;
        const char* reason;
    };
    // Each case makes the parent of the place, then puts a link, a file or a foreign folder where
    // the runtime folder would go.
    for (const Case& each : {Case{"a link in the runtime folder", true, InRuntime(), "link"},
                             Case{"a link in the cache folder", false, InCache(), "link"},
                             Case{"a link in place of the program's cache folder", false, cache + "/quorvel", "link"},
                             Case{"a file", true, InRuntime(), "not a folder"},
                             Case{"another user's folder", false, InCache(), "another user"}}) {
        SCOPED_TRACE(each.what);
        if (each.withRuntimeVariable)
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        const std::string reason = each.reason;
        // After the parent is made, any folder that earlier cases left at the place is removed, an
        // inner "run" first so the place itself is empty enough for rmdir.
        ASSERT_TRUE(platform::MakeFolders(wxString::FromUTF8(each.place.substr(0, each.place.rfind('/')))));
        ::rmdir((each.place + "/run").c_str());
        ::rmdir(each.place.c_str());
        if (reason == "link") {
            // The link leads to "elsewhere", which holds an empty "run", so a lookup that followed
            // it would find a usable-looking folder; the checks at the end of the loop show
            // nothing was made in it.
            ASSERT_EQ(::symlink(elsewhere.c_str(), each.place.c_str()), 0);
        } else if (reason == "not a folder") {
            WriteBytes(wxString::FromUTF8(each.place), "x");
        } else {
            if (!RunAsRoot())
                GTEST_SKIP() << "a folder of another user needs root to make (the tests run as root in CI)";
            ASSERT_EQ(::mkdir(each.place.c_str(), 0700), 0);
            ASSERT_EQ(::chown(each.place.c_str(), 65534, 65534), 0);
        }

        wxString why;
        EXPECT_EQ(platform::RuntimeFolder(&why), "");
        // The reason is checked only for containing the word, such as "link", "not a folder" or
        // "another user".
        EXPECT_TRUE(why.Contains(each.reason)) << why;
        ::unlink(each.place.c_str());
        ::rmdir(each.place.c_str());
        // Only the "run" made before the loop may be there, and it must still be empty.
        EXPECT_EQ(NamesIn(elsewhere), std::set<std::string>{"run"}) << "nothing made through a link";
        EXPECT_TRUE(NamesIn(elsewhere + "/run").empty());
    }
}

// Another user's folder that this user may not open is named as what it
// is. The folder is made by root for a run of the test as another user.
TEST_F(RuntimeFolderTest, AnotherUsersFolderThatCannotBeOpenedIsRefusedAsAnotherUsers)
{
    // Root prepares the folder and passes its path in this variable to a run of the tests as an
    // unprivileged user, which then takes the second branch.
    constexpr const char* kPrepared = "QUORVEL_TEST_OTHERS_RUNTIME_FOLDER";
    if (RunAsRoot()) {
        // mkdtemp replaces the XXXXXX in the string itself, so it needs the writable buffer from
        // data().
        std::string usersRuntime = "/tmp/quorvel-others-XXXXXX";
        ASSERT_NE(::mkdtemp(usersRuntime.data()), nullptr);
        ASSERT_EQ(::mkdir((usersRuntime + "/quorvel").c_str(), 0700), 0);
        // Only the outer folder changes owner; the inner "quorvel" keeps root as owner and mode
        // 0700, which is what the unprivileged run meets.
        ASSERT_EQ(::chown(usersRuntime.c_str(), 65534, 65534), 0);
        ::setenv(kPrepared, usersRuntime.c_str(), 1);
        // Under root, this test's outcome is that of the unprivileged run.
        EXPECT_TRUE(RanAsUnprivilegedUser());
        ::unsetenv(kPrepared);
        RemoveTree(usersRuntime);
        return;
    }
    const char* prepared = std::getenv(kPrepared);
    if (!prepared)
        GTEST_SKIP() << "a folder of another user needs root to make (the tests run as root in CI)";
    ::setenv("XDG_RUNTIME_DIR", prepared, 1);
    wxString why;
    EXPECT_EQ(platform::RuntimeFolder(&why), "");
    // The whole message is compared, the path of the inner folder followed by the reason.
    EXPECT_EQ(why.utf8_string(), std::string(prepared) + "/quorvel belongs to another user");
}

// A runtime folder of the user that others could write is made private
// again before use, and what other users put into it is removed.
TEST_F(RuntimeFolderTest, TheUsersOwnFolderOpenToOthersIsTightenedAndOtherUsersEntriesRemoved)
{
    // The same checks run once with XDG_RUNTIME_DIR set and once with it unset, which moves the
    // folder into the cache.
    for (const bool withRuntimeVariable : {true, false}) {
        SCOPED_TRACE(withRuntimeVariable ? "in the runtime folder" : "in the cache folder");
        const std::string place = UseRuntimeVariable(withRuntimeVariable);
        ASSERT_TRUE(platform::MakeFolders(wxString::FromUTF8(place)));
        // Opening the folder to everyone makes it the user's own folder but writable by others,
        // the case to be tightened.
        ASSERT_EQ(::chmod(place.c_str(), 0777), 0);
        WriteBytes(wxString::FromUTF8(place + "/mine"), "kept");
        // A folder outside the runtime folder, reached only through a link in the other user's
        // folder; it must survive the removal.
        WriteFile("own/kept", "kept");
        std::set<std::string> expected{"mine"};
        // Changing the owner needs root; lchown gives the links themselves away, not their
        // targets.
        if (RunAsRoot()) {
            // Another user's socket stand-in, file and folder with content.
            WriteBytes(wxString::FromUTF8(place + "/requests.socket"), "theirs");
            WriteBytes(wxString::FromUTF8(place + "/their folder/inside"), "theirs");
            for (const char* name : {"/requests.socket", "/their folder/inside", "/their folder"})
                ASSERT_EQ(::lchown((place + name).c_str(), 65534, 65534), 0);
            ASSERT_EQ(::symlink("/etc/passwd", (place + "/their link").c_str()), 0);
            ASSERT_EQ(::lchown((place + "/their link").c_str(), 65534, 65534), 0);
            // A link in their folder to the user's own files.
            const std::string toMine = place + "/their folder/to the user's files";
            ASSERT_EQ(::symlink(PathOf("own").utf8_str(), toMine.c_str()), 0);
            ASSERT_EQ(::lchown(toMine.c_str(), 65534, 65534), 0);
        }

        wxString why;
        // After the call only the user's own "mine" is left, and the folder is back to 0700.
        EXPECT_EQ(platform::RuntimeFolder(&why), wxString::FromUTF8(place + "/")) << why;
        EXPECT_EQ(ModeOf(place), S_IFDIR | 0700u);
        EXPECT_EQ(NamesIn(place), expected);
        // The other user's link to /etc/passwd goes as a link; its target stays.
        EXPECT_NE(ModeOf("/etc/passwd"), 0u) << "a link's target is never touched";
        EXPECT_EQ(NamesIn(PathOf("own").utf8_string()), std::set<std::string>{"kept"});
    }
}

// Any access of group or others is taken away, reading and entering as
// well as writing; in the cache folder, from the program's own folder that
// holds the runtime folder too.
TEST_F(RuntimeFolderTest, AnyAccessOfGroupOrOthersIsTakenAway)
{
    for (const bool withRuntimeVariable : {true, false}) {
        SCOPED_TRACE(withRuntimeVariable ? "in the runtime folder" : "in the cache folder");
        const std::string place = UseRuntimeVariable(withRuntimeVariable);
        std::vector<std::string> folders{place};
        // In the cache, the program's "quorvel" folder above "run" is opened up and must be
        // tightened too.
        if (!withRuntimeVariable)
            folders.push_back(cache + "/quorvel");
        // Each mode leaves group or others some access: 0701 gives others only entering, yet that
        // too must go, leaving 0700.
        for (const mode_t mode : {0755, 0750, 0705, 0770, 0707, 0701, 0710}) {
            SCOPED_TRACE(mode);
            // Made again each time, since the earlier pass leaves it in place; the modes are set
            // after.
            ASSERT_TRUE(platform::MakeFolders(wxString::FromUTF8(place)));
            for (const std::string& folder : folders)
                ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
            wxString why;
            EXPECT_EQ(platform::RuntimeFolder(&why), wxString::FromUTF8(place + "/")) << why;
            for (const std::string& folder : folders)
                EXPECT_EQ(ModeOf(folder), S_IFDIR | 0700u) << folder;
        }
    }
}

}  // namespace
}  // namespace quorvel::test
