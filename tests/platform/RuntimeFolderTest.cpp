// The program's runtime folder: where it is, with and without
// XDG_RUNTIME_DIR, and what stands in its place that is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filefn.h>

#include "platform/Folders.h"
#include "support/TempDirTest.h"

namespace quorvel::test {
namespace {

class RuntimeFolderTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        runtime = std::getenv("XDG_RUNTIME_DIR");
        temporary = std::getenv("TMPDIR");
    }
    // Where the folder goes without XDG_RUNTIME_DIR.
    std::string InTemporary() const { return temporary + "/quorvel-" + std::to_string(::getuid()); }
    std::string InRuntime() const { return runtime + "/quorvel"; }

    std::string runtime;
    std::string temporary;
};

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode;
}

TEST_F(RuntimeFolderTest, IsInTheUsersRuntimeFolderOrElsePrivateInTheTemporaryFolder)
{
    enum class Variable { TheUsers, Unset, Empty, Relative };
    const struct {
        const char* what;
        Variable variable;
    } cases[] = {
        {"with XDG_RUNTIME_DIR", Variable::TheUsers},
        {"without XDG_RUNTIME_DIR", Variable::Unset},
        {"with an empty XDG_RUNTIME_DIR", Variable::Empty},
        {"with a relative XDG_RUNTIME_DIR", Variable::Relative},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        switch (each.variable) {
        case Variable::TheUsers:
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            break;
        case Variable::Unset:
            ::unsetenv("XDG_RUNTIME_DIR");
            break;
        case Variable::Empty:
            ::setenv("XDG_RUNTIME_DIR", "", 1);
            break;
        case Variable::Relative:
            ::setenv("XDG_RUNTIME_DIR", "run", 1);
            break;
        }

        const bool inRuntime = each.variable == Variable::TheUsers;
        const std::string expected = inRuntime ? InRuntime() : InTemporary();
        wxString why;
        EXPECT_EQ(platform::RuntimeFolder(&why), wxString::FromUTF8(expected + "/")) << why;
        EXPECT_EQ(ModeOf(expected), S_IFDIR | 0700u);
        EXPECT_EQ(platform::RuntimeFolder(), wxString::FromUTF8(expected + "/")) << "found again";
    }
    EXPECT_FALSE(wxDirExists("run")) << "nothing is made relative to the current folder";
}

TEST_F(RuntimeFolderTest, ALinkAFileOrAnotherUsersFolderInItsPlaceIsRefused)
{
    const std::string elsewhere = PathOf("elsewhere").utf8_string();
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    struct Case {
        const char* what;
        bool withRuntimeVariable;
        const char* reason;
    };
    for (const Case& each : {Case{"a link in the runtime folder", true, "link"},
                             Case{"a link in the temporary folder", false, "link"},
                             Case{"a file", true, "not a folder"},
                             Case{"another user's folder", false, "another user"}}) {
        SCOPED_TRACE(each.what);
        if (each.withRuntimeVariable)
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        const std::string place = each.withRuntimeVariable ? InRuntime() : InTemporary();
        const std::string reason = each.reason;
        if (reason == "link") {
            ASSERT_EQ(::symlink(elsewhere.c_str(), place.c_str()), 0);
        } else if (reason == "not a folder") {
            WriteBytes(wxString::FromUTF8(place), "x");
        } else {
            // Tests run as root, who can give a folder away.
            ASSERT_EQ(::geteuid(), 0u) << "a folder of another user needs root to make";
            ASSERT_EQ(::mkdir(place.c_str(), 0700), 0);
            ASSERT_EQ(::chown(place.c_str(), 65534, 65534), 0);
        }

        wxString why;
        EXPECT_EQ(platform::RuntimeFolder(&why), "");
        EXPECT_TRUE(why.Contains(each.reason)) << why;
        ::unlink(place.c_str());
        ::rmdir(place.c_str());
    }
    wxDir inside(wxString::FromUTF8(elsewhere));
    EXPECT_FALSE(inside.HasFiles() || inside.HasSubDirs()) << "nothing made through the link";
}

}  // namespace
}  // namespace quorvel::test
