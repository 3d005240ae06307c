// Where the program's pictures come from, and what a missing one does.

#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/filename.h>
#include <wx/fs_mem.h>
#include <wx/image.h>

#include "DialogTesting.h"
#include "gui/Bitmaps.h"
#include "gui/ResourcePaths.h"
#include "gui/forms/AppFrame.h"
#include "support/CurrentFolderScope.h"
#include "support/EventLoop.h"

namespace {

// Fixture for the picture tests: `built` keeps the resource-folder variable as it was before the
// test, and TearDown puts it back, so tests that point the program at their own folder do not leak
// that choice into later tests.
class AppFramePicturesTest : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The PNG handler is added only when none is registered, so running SetUp for every test
        // does not register duplicates.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
    }
    void TearDown() override
    {
        // An unset variable and one set to an empty value both end up unset here, because `built`
        // stores both as an empty string.
        if (built.empty())
            ::unsetenv(kResourceFolderVariable);
        else
            ::setenv(kResourceFolderVariable, built.c_str(), 1);
        DialogTest::TearDown();
    }

    // Points the program at a resource folder of the test's own.
    wxString UseResourceFolder(const wxString& relative)
    {
        const wxString folder = PathOf(relative);
        // The folder is created, with any missing parents, before the variable names it.
        wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
        ::setenv(kResourceFolderVariable, folder.utf8_str(), 1);
        return folder;
    }

    void WritePicture(const wxString& relative, int width, int height)
    {
        wxImage image(width, height);
        // The whole picture gets one colour, so its pixels have defined contents.
        image.SetRGB(wxRect(0, 0, width, height), 10, 120, 200);
        // Parent folders such as `16x16` are created first, so nested names can be saved.
        wxFileName::Mkdir(wxFileName(PathOf(relative)).GetPath(), 0700, wxPATH_MKDIR_FULL);
        ASSERT_TRUE(image.SaveFile(PathOf(relative), wxBITMAP_TYPE_PNG));
    }

    // Read when the fixture is constructed, before any test changes the variable; empty when the
    // variable is unset.
    std::string built = [] {
        const char* value = std::getenv(kResourceFolderVariable);
        return std::string(value ? value : "");
    }();
};

}  // namespace

TEST_F(AppFramePicturesTest, TheResourceFolderIsFoundBesideTheProgramOrInstalledNeverInTheCurrentFolder)
{
    WriteFile("named/resources/.keep", "");
    WriteFile("build/resources/.keep", "");
    WriteFile("usr/share/quorvel/resources/.keep", "");
    WriteFile("elsewhere/share/quorvel/resources/.keep", "");
    WriteFile("cwd/resources/.keep", "");
    // The empty string stands for "no folder given" in the inputs and "no folder found" in the
    // expected results.
    const wxString none;
    const struct {
        const char* what;
        wxString named;
        wxString executable;
        wxString installed;
        wxString expected;
    } cases[] = {
        {"the named folder first", PathOf("named/resources"), PathOf("build/quorvel"), none,
         PathOf("named/resources")},
        {"a named folder that does not exist is passed over", PathOf("missing"), PathOf("build/quorvel"), none,
         PathOf("build/resources")},
        {"a relative named folder is passed over", "resources", PathOf("usr/bin/quorvel"), none,
         PathOf("usr/share/quorvel/resources")},
        {"beside the executable", none, PathOf("build/quorvel"), PathOf("elsewhere/share/quorvel/resources"),
         PathOf("build/resources")},
        {"the data folder of the executable's prefix", none, PathOf("usr/bin/quorvel"),
         PathOf("elsewhere/share/quorvel/resources"), PathOf("usr/share/quorvel/resources")},
        {"the folder the build installs into", none, PathOf("nowhere/bin/quorvel"),
         PathOf("elsewhere/share/quorvel/resources"), PathOf("elsewhere/share/quorvel/resources")},
        {"none", none, PathOf("nowhere/bin/quorvel"), PathOf("nowhere/share"), none},
    };
    // The current folder holds a `resources` folder of its own, so a lookup that consulted it
    // would break the "none" case, which must still give an empty result.
    quorvel::test::CurrentFolderScope inCwd(PathOf("cwd"));
    for (const auto& each : cases) {
        // Expected folders are normalised with DirName/GetPath, which drops a trailing separator;
        // an empty expectation stays empty.
        const wxString expected =
            each.expected.empty() ? each.expected : wxFileName::DirName(each.expected).GetPath();
        EXPECT_EQ(FindResourceFolder(each.named, each.executable, each.installed).ToStdString(),
                  expected.ToStdString())
            << each.what;
    }
}

TEST_F(AppFramePicturesTest, ResourcePathsStayInsideTheResourceFolder)
{
    const wxString folder = wxFileName::DirName(UseResourceFolder("resources")).GetPath();
    EXPECT_EQ(ResourceFolder().ToStdString(), folder.ToStdString());
    EXPECT_EQ(ResourcePath("16x16/AddJob.png").ToStdString(), folder + "/16x16/AddJob.png");
    // A `.bmp` name, in either letter case, is expected to map to the `.png` file of the same
    // stem, while a `.png` name is kept.
    EXPECT_EQ(ResourcePicturePath("16x16/AddJob.bmp").ToStdString(), folder + "/16x16/AddJob.png");
    EXPECT_EQ(ResourcePicturePath("Logo.BMP").ToStdString(), folder + "/Logo.png");
    EXPECT_EQ(ResourcePicturePath("Splash.png").ToStdString(), folder + "/Splash.png");
    // Names that climb out with `..`, absolute paths and the empty name must all give an empty
    // path instead of one outside the folder.
    EXPECT_EQ(ResourcePath("../Settings.cfg").ToStdString(), "");
    EXPECT_EQ(ResourcePath("/etc/passwd").ToStdString(), "");
    EXPECT_EQ(ResourcePath("").ToStdString(), "");
}

TEST_F(AppFramePicturesTest, SmallPicturesAreReadAndScaledToSixteenPixels)
{
    UseResourceFolder("resources");
    // Small pictures go in the `16x16` subfolder and are loaded by their bare names: 16x16 stays
    // as it is, while 32x32 and 20x12 must both come back as 16x16.
    WritePicture("resources/16x16/AddJob.png", 16, 16);
    WritePicture("resources/16x16/Large.png", 32, 32);
    WritePicture("resources/16x16/Odd.png", 20, 12);
    WritePicture("resources/Wide #1.png", 40, 10);
    // In wx file-system locations, `#zip:` would name a member inside an archive; here it must
    // still be read as a plain file name.
    WritePicture("resources/x#zip:y.png", 40, 10);
    EXPECT_TRUE(LoadResourcePicture("x#zip:y.png").IsOk());
    for (const char* name : {"AddJob.bmp", "Large.bmp", "Odd.bmp", "AddJob.png"}) {
        const wxBitmap bitmap = LoadResourceBitmap(name);
        ASSERT_TRUE(bitmap.IsOk()) << name;
        EXPECT_EQ(bitmap.GetSize(), wxSize(16, 16)) << name;
    }
    // LoadResourcePicture reads from the folder root and, unlike LoadResourceBitmap, keeps the
    // picture at 40x10.
    const wxBitmap own = LoadResourcePicture("Wide #1.png");
    ASSERT_TRUE(own.IsOk()) << "a name with '#' is read as a file";
    EXPECT_EQ(own.GetSize(), wxSize(40, 10)) << "at its own size";
    EXPECT_TRUE(LoadBitmapFile(PathOf("resources/16x16/Large.png")).IsOk());

    // The toolkit draws alpha channels, so a picture keeps its own.
    wxImage seeThrough(16, 16);
    seeThrough.InitAlpha();
    // Only pixel (3,3) is given alpha 100, so a loader that dropped or flattened the alpha channel
    // would fail the check below.
    seeThrough.SetAlpha(3, 3, 100);
    ASSERT_TRUE(seeThrough.SaveFile(PathOf("resources/16x16/Alpha.png"), wxBITMAP_TYPE_PNG));
    const wxImage loaded = LoadResourceBitmap("Alpha.bmp").ConvertToImage();
    ASSERT_TRUE(loaded.HasAlpha());
    EXPECT_EQ(loaded.GetAlpha(3, 3), 100);
}

TEST_F(AppFramePicturesTest, APictureIsReadFromAnyLocationOfWxsFileSystem)
{
    // The memory handler makes `memory:` locations resolvable; the file is removed before the
    // checks, so the bitmap must not depend on the file staying there.
    wxFileSystem::AddHandler(new wxMemoryFSHandler);
    wxImage image(24, 24);
    wxMemoryFSHandler::AddFile("quorvel-picture.png", image, wxBITMAP_TYPE_PNG);
    const wxBitmap bitmap = LoadBitmapFile("memory:quorvel-picture.png");
    wxMemoryFSHandler::RemoveFile("quorvel-picture.png");
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetSize(), wxSize(24, 24));
}

TEST_F(AppFramePicturesTest, MissingOrDamagedPicturesGiveEmptyBitmapsWithoutAMessage)
{
    UseResourceFolder("resources");
    WriteFile("resources/16x16/Broken.png", "not a picture");
    StrictModalHook hook(__FILE__, __LINE__, __func__);
    EXPECT_FALSE(LoadResourceBitmap("Missing.bmp").IsOk());
    EXPECT_FALSE(LoadResourceBitmap("Broken.bmp").IsOk());
    EXPECT_FALSE(LoadBitmapFile(PathOf("nowhere.png")).IsOk());
    EXPECT_FALSE(LoadBitmapFile("").IsOk());
    // The test folder has no icon files, so the icon bundle comes back empty.
    EXPECT_FALSE(LoadMainIcon().IsOk());

    // The whole window without a single picture.
    auto* frame = new AppFrame;
    frame->Show();
    // Flushing sends any pending log messages out now, while the hook is still in place.
    wxLog::FlushActive();
    // Draining lets the shown frame handle its pending events; the second drain after Destroy lets
    // the deferred deletion run before the hook is checked.
    quorvel::test::DrainEventLoop();
    frame->Destroy();
    quorvel::test::DrainEventLoop();
    hook.CheckUnmetExpectations();
}

TEST_F(AppFramePicturesTest, TheBuildsResourceFolderHoldsThePicturesAndTheIcon)
{
    // Relies on the variable as found before the fixture changed it.
    ASSERT_FALSE(built.empty()) << "run through ctest, which names the build's resource folder";
    for (const char* name : {"AddJob.bmp", "CreateFull.bmp", "Delete.bmp", "Home.bmp", "Disabled.bmp",
                             "Quorvel.bmp", "Mastodon.bmp"})
        EXPECT_TRUE(LoadResourceBitmap(name).IsOk()) << name;
    const wxIconBundle icons = LoadMainIcon();
    ASSERT_TRUE(icons.IsOk());
    EXPECT_EQ(icons.GetIconCount(), 8u);
    // FALLBACK_NONE requires an icon of exactly 48x48 rather than the nearest size.
    EXPECT_EQ(icons.GetIcon(wxSize(48, 48), wxIconBundle::FALLBACK_NONE).GetWidth(), 48);
}
