// The runtime folder when the system cannot list it: the folder is not
// used, no descriptor is left open, and none could pass to a program
// started meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <set>
#include <string>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>

#include "platform/Folders.h"
#include "support/FolderNames.h"
#include "support/TempDirTest.h"

namespace {

std::atomic<bool> listingFails{false};
std::atomic<int> listedWithoutCloseOnExec{0};

}  // namespace

// Stands in for the system's function in this test program: while
// `listingFails` is set, it fails as it does without memory, leaving the
// descriptor open as the system's does.
extern "C" DIR* fdopendir(int fd)
{
    using Listing = DIR* (*)(int);
    static const Listing system = reinterpret_cast<Listing>(::dlsym(RTLD_NEXT, "fdopendir"));
    if (!listingFails)
        return system(fd);
    if ((::fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0)
        ++listedWithoutCloseOnExec;
    errno = ENOMEM;
    return nullptr;
}

namespace quorvel::test {
namespace {

class FolderListingTest : public TempDirTest {
protected:
    void TearDown() override
    {
        listingFails = false;
        TempDirTest::TearDown();
    }
};

TEST_F(FolderListingTest, ARuntimeFolderThatCannotBeListedIsNotUsedAndLeavesNoDescriptorOpen)
{
    const std::set<std::string> openBefore = NamesIn("/proc/self/fd");
    listingFails = true;
    listedWithoutCloseOnExec = 0;
    wxString why;
    EXPECT_EQ(platform::RuntimeFolder(&why), "");
    listingFails = false;
    EXPECT_TRUE(why.StartsWith("cannot read ")) << why;
    EXPECT_EQ(listedWithoutCloseOnExec, 0);
    EXPECT_EQ(NamesIn("/proc/self/fd"), openBefore);
}

}  // namespace
}  // namespace quorvel::test
