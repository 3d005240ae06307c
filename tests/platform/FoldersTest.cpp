/*
 * Checks folder and file helpers: private, marked and work folders, tree removal that never
 * follows links, emptying a folder through its descriptor, atomic writes, and listings of
 * non-ASCII names. Each test builds its case in the fixture's temporary folder, using links,
 * modes, deep nesting or tmpfs mounts, then calls the helper. It then checks modes with the
 * lstat-based ModeOf and compares folder contents with NamesIn, to show that nothing outside the
 * target was followed, changed or removed. Some tests return early depending on
 * RanAsUnprivilegedUser or RanInMountNamespaceOfItsOwn, and the mount test is skipped without
 * root.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filename.h>

#include "core/WorkFolder.h"
#include "platform/AtomicFile.h"
#include "platform/FileEntries.h"
#include "platform/Folders.h"
#include "support/CurrentFolderScope.h"
#include "support/FolderNames.h"
#include "support/MountNamespace.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"
#include "platform/ExactFileNames.h"

namespace {

class PlatformTest : public quorvel::test::TempDirTest {};

// Uses lstat, so a link gives its own mode. The 0777 mask drops the type, set-id and sticky bits.
mode_t ModeOf(const wxString& path)
{
    struct stat info {};
    ::lstat(path.fn_str(), &info);
    return info.st_mode & 0777;
}

// The work folders end in "/", so wxFileName reads the whole path as folders, and the last one is
// the new folder's name: "root/abc/" gives 3.
size_t LastPathComponentLength(const wxString& folder)
{
    return wxFileName(folder).GetDirs().Last().length();
}

}  // namespace

TEST_F(PlatformTest, PrivateFolderIsCreatedForTheUserAndLinksOrStrangersAreRefused)
{
    // Both a/b and private are missing, so EnsurePrivateFolder must make the parents too, leaving
    // the folder at 0700.
    const wxString fresh = PathOf("a/b/private");
    EXPECT_TRUE(platform::EnsurePrivateFolder(fresh));
    EXPECT_EQ(ModeOf(fresh), 0700u);
    // A trailing slash names the same folder, and a folder that already exists is accepted.
    EXPECT_TRUE(platform::EnsurePrivateFolder(fresh + "/"));
    // The user's own folder is taken as the user made it.
    const wxString shown = PathOf("a/shown");
    ASSERT_EQ(::mkdir(shown.fn_str(), 0755), 0);
    // The chmod sets 0755 exactly, whatever the umask removed from the mode given to mkdir.
    ASSERT_EQ(::chmod(shown.fn_str(), 0755), 0);
    EXPECT_TRUE(platform::EnsurePrivateFolder(shown));
    EXPECT_EQ(ModeOf(shown), 0755u);

    ASSERT_EQ(::symlink(fresh.fn_str(), PathOf("link").fn_str()), 0);
    wxString why;
    EXPECT_FALSE(platform::EnsurePrivateFolder(PathOf("link"), &why));
    EXPECT_TRUE(why.Contains("link")) << why;

    WriteFile("plain-file", "x");
    EXPECT_FALSE(platform::EnsurePrivateFolder(PathOf("plain-file")));

    // Only root can give a folder to another owner, so this part of the test runs only as root.
    if (::geteuid() == 0) {
        const wxString foreign = PathOf("foreign");
        ::mkdir(foreign.fn_str(), 0777);
        ASSERT_EQ(::chown(foreign.fn_str(), 65534, 65534), 0);
        EXPECT_FALSE(platform::EnsurePrivateFolder(foreign, &why));
        EXPECT_TRUE(why.Contains("another user")) << why;
    }
}

// Each folder is opened from the one above it, never through a link: the
// targets of links inside stay, and a tree deeper than the longest path
// goes too.
TEST_F(PlatformTest, ATreeIsRemovedWithoutFollowingItsLinksAlsoBeyondTheLongestPath)
{
    const wxString outside = WriteFile("outside/kept", "kept");
    const wxString outsideFolder = PathOf("outside");
    WriteFile("tree/file", "x");
    WriteFile("tree/sub/file", "x");
    ASSERT_EQ(::symlink(outsideFolder.fn_str(), PathOf("tree/link to a folder").fn_str()), 0);
    ASSERT_EQ(::symlink(outsideFolder.fn_str(), PathOf("tree/sub/link to a folder").fn_str()), 0);
    ASSERT_EQ(::symlink(outside.fn_str(), PathOf("tree/sub/link to a file").fn_str()), 0);
    // The chain is built with mkdirat and openat relative to a descriptor, so no full path is ever
    // used. Levels of 200 characters are added while depth*200 < 2*PATH_MAX; with a PATH_MAX of
    // 4096 that makes 41 levels, or 8200 characters.
    int fd = ::open(PathOf("tree/sub").fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string level(200, 'd');
    for (size_t depth = 0; depth * level.size() < 2 * PATH_MAX && fd >= 0; ++depth) {
        ASSERT_EQ(::mkdirat(fd, level.c_str(), 0700), 0);
        // The folder above is closed once the one below is open, so only one descriptor is held at
        // a time.
        const int below = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = below;
    }
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::symlinkat(outsideFolder.fn_str(), fd, "deep link"), 0);
    ::close(fd);

    // Both the deep link and the links higher up must go as links; "kept" proves that their
    // targets stayed.
    EXPECT_TRUE(platform::RemoveTreeWithoutFollowingLinks(PathOf("tree/")));
    EXPECT_FALSE(wxFileName::Exists(PathOf("tree"), wxFILE_EXISTS_NO_FOLLOW));
    EXPECT_EQ(quorvel::test::ReadBytes(outside), "kept");

    // A link in the tree's own place goes as a link.
    ASSERT_EQ(::symlink(outsideFolder.fn_str(), PathOf("linked tree").fn_str()), 0);
    EXPECT_TRUE(platform::RemoveTreeWithoutFollowingLinks(PathOf("linked tree")));
    EXPECT_EQ(quorvel::test::ReadBytes(outside), "kept");
    // A path that does not exist counts as already removed.
    EXPECT_TRUE(platform::RemoveTreeWithoutFollowingLinks(PathOf("never there")));
}

// A folder open at a descriptor is emptied through it, whatever its name
// leads to meanwhile: a folder put in its place keeps what it holds. Links
// inside go as links, their targets kept; folders of the owner's that may
// not be written in are opened to the owner; the folder itself stays.
TEST_F(PlatformTest, AFolderOpenAtADescriptorIsEmptiedThroughItAndNothingElse)
{
    const wxString outside = WriteFile("outside/kept", "kept");
    WriteFile("opened/file", "x");
    WriteFile("opened/sub/deeper/file", "x");
    WriteFile("opened/read-only/file", "x");
    WriteFile("opened/.hidden", "x");
    ASSERT_EQ(::symlink(PathOf("outside").fn_str(), PathOf("opened/link to a folder").fn_str()), 0);
    ASSERT_EQ(::symlink(outside.fn_str(), PathOf("opened/sub/link to a file").fn_str()), 0);
    ASSERT_EQ(::chmod(PathOf("opened/read-only").fn_str(), 0500), 0);
    ASSERT_EQ(::chmod(PathOf("opened").fn_str(), 0750), 0);
    const int fd = ::open(PathOf("opened").fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // After the rename, the name "opened" leads to a new folder of the user's. EmptyFolderAt must
    // empty "moved" through the descriptor and leave the new folder untouched.
    ASSERT_EQ(::rename(PathOf("opened").fn_str(), PathOf("moved").fn_str()), 0);
    WriteFile("opened/internationalization/chapter1/draft.txt", "the user's");

    EXPECT_TRUE(platform::EmptyFolderAt(fd));
    ::close(fd);

    EXPECT_TRUE(quorvel::test::IsEmptyFolder(PathOf("moved")));
    EXPECT_EQ(ModeOf(PathOf("moved")), 0750u) << "the folder itself stays as it was";
    EXPECT_EQ(quorvel::test::ReadBytes(PathOf("opened/internationalization/chapter1/draft.txt")), "the user's");
    EXPECT_EQ(quorvel::test::ReadBytes(outside), "kept");
}

// A tree whose folders a restore gave modes its owner may not write in, or
// not even read, is removed whole.
TEST_F(PlatformTest, RemovingATreeOpensItsOwnFoldersToTheirOwner)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    quorvel::test::WriteBytes(PathOf("restored/read-only/deeper/file"), "x");
    quorvel::test::WriteBytes(PathOf("restored/unreadable/file"), "y");
    // The 0500 and 0555 folders cannot have entries removed, and the 0300 folder cannot be listed,
    // so removal must first give the owner rights on each of them.
    ASSERT_EQ(::chmod(PathOf("restored/read-only/deeper").fn_str(), 0555), 0);
    ASSERT_EQ(::chmod(PathOf("restored/read-only").fn_str(), 0500), 0);
    ASSERT_EQ(::chmod(PathOf("restored/unreadable").fn_str(), 0300), 0);

    EXPECT_TRUE(platform::RemoveTreeWithoutFollowingLinks(PathOf("restored/")));
    EXPECT_FALSE(wxFileName::Exists(PathOf("restored"), wxFILE_EXISTS_NO_FOLLOW));
}

// Removing a tree never enters a file system mounted inside it, whether the
// tree is a work folder or another user's folder in the runtime folder. The
// mounts are made in a mount namespace of the test's own.
TEST_F(PlatformTest, RemovingATreeNeverEntersAFileSystemMountedInsideIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system needs root (the tests run as root in CI)";
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    const std::string runtime = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/quorvel";
    ASSERT_TRUE(platform::MakeFolders(wxString::FromUTF8(runtime)));
    // There are three ways to reach a tree. In the second case the tree is owned by another uid,
    // and the call of RuntimeFolder is what removes it. EmptyFolderAt must report false, because
    // the mount inside stays.
    const struct {
        const char* what;
        std::string tree;
        bool otherUsers;
        std::function<void()> remove;
    } cases[] = {
        {"a work folder", PathOf("work/0123456789").utf8_string(), false,
         [this] { platform::RemoveTreeWithoutFollowingLinks(PathOf("work/0123456789")); }},
        {"another user's folder in the runtime folder", runtime + "/their folder", true,
         [] { platform::RuntimeFolder(); }},
        {"a folder emptied through its descriptor", PathOf("emptied").utf8_string(), false,
         [this] {
             const int fd = ::open(PathOf("emptied").fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             EXPECT_FALSE(platform::EmptyFolderAt(fd)) << "what is mounted inside stays";
             ::close(fd);
         }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // Each tree holds inner/file, which is its own and must go, and inner/mounted, a tmpfs
        // whose file "kept" must stay.
        const std::string mounted = each.tree + "/inner/mounted";
        ASSERT_TRUE(platform::MakeFolders(wxString::FromUTF8(mounted)));
        quorvel::test::WriteBytes(wxString::FromUTF8(each.tree + "/inner/file"), "x");
        if (each.otherUsers) {
            ASSERT_EQ(::chown(each.tree.c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(::mount("quorvel-test", mounted.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
        quorvel::test::WriteBytes(wxString::FromUTF8(mounted + "/kept"), "kept");

        each.remove();
        EXPECT_FALSE(wxFileExists(wxString::FromUTF8(each.tree + "/inner/file"))) << "the tree's own files go";
        EXPECT_EQ(quorvel::test::ReadBytes(wxString::FromUTF8(mounted + "/kept")), "kept");
        // A lazy unmount frees the mount point, so the next case starts with no mount left behind.
        ASSERT_EQ(::umount2(mounted.c_str(), MNT_DETACH), 0);
    }
}

TEST_F(PlatformTest, WorkFoldersAreNewPrivateAndNeverShared)
{
    const wxString root = PathOf("work-root");
    std::set<wxString> made;
    for (int i = 0; i < 20; ++i) {
        // Twenty calls into the same root must each give a new folder under it, ending in "/" and
        // named with 20 characters; the set shows that no two calls gave the same folder.
        const wxString folder = CreateWorkFolder(root);
        ASSERT_FALSE(folder.empty());
        EXPECT_TRUE(folder.StartsWith(root + "/"));
        EXPECT_TRUE(folder.EndsWith("/"));
        EXPECT_EQ(LastPathComponentLength(folder), 20u);
        made.insert(folder);
    }
    EXPECT_EQ(made.size(), 20u);
    EXPECT_EQ(ModeOf(root), 0700u);

    // Making an existing folder exclusively must fail, which shows that a work folder name is
    // never taken twice.
    EXPECT_FALSE(platform::MakeFolderExclusive(*made.begin()));

    ASSERT_EQ(::symlink(root.fn_str(), PathOf("linked-root").fn_str()), 0);
    // A root reached through a link is refused, and an empty string is returned.
    EXPECT_EQ(CreateWorkFolder(PathOf("linked-root")), "");
}

// The program's own folder is the one it made, known by the mark it made in
// it then: a folder of the user's of the same name, whatever its mode or
// content, and anything that only looks marked are refused and left exactly
// as they are, each named; only a folder of the program's open to others is
// tightened.
TEST_F(PlatformTest, AMarkedFolderIsTheOneTheProgramMadeAndNothingElseIsTakenOrChanged)
{
    const wxString outside = PathOf("outside");
    ASSERT_TRUE(wxMkdir(outside));
    WriteFile("outside/kept.txt", "the user's");
    const std::string mark = platform::kOwnFolderMark;
    // The states a place can be in before MakeMarkedFolder is called. The Mark cases put a link or
    // a folder where the mark file would be, to show that a mark which only looks right is not
    // taken.
    enum class Before { Missing, MadeByTheProgram, UsersEmpty, UsersWithFiles, MarkIsALink, MarkIsAFolder, Link, File };
    const struct {
        const char* name;
        Before before;
        mode_t mode;
        bool taken;
        const char* reason;
    } cases[] = {
        {"missing", Before::Missing, 0, true, nullptr},
        {"made by the program, opened since", Before::MadeByTheProgram, 0755, true, nullptr},
        {"the user's, empty", Before::UsersEmpty, 0700, false, " is a folder that Quorvel did not make"},
        {"the user's, with files", Before::UsersWithFiles, 0755, false, " is a folder that Quorvel did not make"},
        {"marked by a link", Before::MarkIsALink, 0755, false, " is a folder that Quorvel did not make"},
        {"marked by a folder", Before::MarkIsAFolder, 0755, false, " is a folder that Quorvel did not make"},
        {"a link to a folder", Before::Link, 0777, false, " is a symbolic link"},
        {"a file", Before::File, 0644, false, " is not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString folder = PathOf(wxString("place ") + c.name);
        const std::string native = folder.utf8_string();
        switch (c.before) {
        case Before::Missing:
            break;
        case Before::MadeByTheProgram: {
            ASSERT_TRUE(platform::MakeMarkedFolder(folder));
            // Left alone long: a clean-up of old temporary files would take
            // the mark were it not kept new.
            const struct timespec old[2] = {{1, 0}, {1, 0}};
            // The mark's access and modification times are set to one second past the epoch. The
            // later check that both are greater than 1 shows that taking the folder renewed them.
            ASSERT_EQ(::utimensat(AT_FDCWD, (native + "/" + mark).c_str(), old, 0), 0);
            break;
        }
        case Before::UsersEmpty:
        case Before::UsersWithFiles:
        case Before::MarkIsALink:
        case Before::MarkIsAFolder:
            ASSERT_EQ(::mkdir(native.c_str(), 0700), 0);
            break;
        case Before::Link:
            ASSERT_EQ(::symlink(outside.fn_str(), native.c_str()), 0);
            break;
        case Before::File:
            quorvel::test::WriteBytes(folder, "a file");
            break;
        }
        if (c.before == Before::UsersWithFiles) {
            quorvel::test::WriteBytes(folder + "/diary.txt", "dear diary");
            quorvel::test::WriteBytes(folder + "/lkjhgfdsaqwertyuiopz/chapter.txt", "chapter one");
        } else if (c.before == Before::MarkIsALink) {
            ASSERT_EQ(::symlink((outside + "/kept.txt").fn_str(), (native + "/" + mark).c_str()), 0);
        } else if (c.before == Before::MarkIsAFolder) {
            ASSERT_EQ(::mkdir((native + "/" + mark).c_str(), 0700), 0);
        }
        // A link is never chmodded, because the call would follow it and change "outside".
        if (c.before != Before::Missing && c.before != Before::Link)
            ASSERT_EQ(::chmod(native.c_str(), c.mode), 0);
        std::set<std::string> namesBefore;
        // The names are recorded beforehand, so a refusal can be shown to have added or removed
        // nothing.
        if (c.before != Before::Missing && c.before != Before::File)
            namesBefore = quorvel::test::NamesIn(native);

        wxString why;
        EXPECT_EQ(platform::MakeMarkedFolder(folder + "/", &why), c.taken) << why;

        // A folder that is taken ends at 0700 with nothing in it but the mark, even the missing
        // one and the 0755 one made by the program.
        if (c.taken) {
            EXPECT_EQ(why, "");
            EXPECT_EQ(ModeOf(folder), 0700u);
            EXPECT_EQ(quorvel::test::NamesIn(native), std::set<std::string>{mark});
            struct stat marked {};
            ASSERT_EQ(::stat((native + "/" + mark).c_str(), &marked), 0);
            EXPECT_GT(marked.st_mtim.tv_sec, 1) << "the mark is kept new";
            EXPECT_GT(marked.st_atim.tv_sec, 1) << "the mark is kept new";
            continue;
        }
        // A refusal names the folder followed by the case's reason, and leaves the folder's mode
        // as it was.
        EXPECT_EQ(why, folder + c.reason);
        EXPECT_EQ(ModeOf(folder), c.mode) << "left with its mode";
        if (c.before != Before::File)
            EXPECT_EQ(quorvel::test::NamesIn(native), namesBefore) << "nothing made in it or removed";
    }
    // After all cases the user's files are intact, and "outside", which was reached through the
    // mark link and the folder link, still holds only its own file.
    EXPECT_EQ(quorvel::test::ReadBytes(PathOf("place the user's, with files/diary.txt")), "dear diary");
    EXPECT_EQ(quorvel::test::ReadBytes(PathOf("place the user's, with files/lkjhgfdsaqwertyuiopz/chapter.txt")),
              "chapter one");
    EXPECT_EQ(quorvel::test::NamesIn(outside.utf8_string()), std::set<std::string>{"kept.txt"});
    EXPECT_EQ(quorvel::test::ReadBytes(outside + "/kept.txt"), "the user's");
}

TEST_F(PlatformTest, AtomicWriteReplacesTheFileAndLeavesNothingBehind)
{
    const wxString path = WriteFile("data.xml", "old");
    EXPECT_TRUE(platform::WriteFileAtomically(path, "new content"));
    EXPECT_EQ(quorvel::test::ReadBytes(path), "new content");

    wxString why;
    // A folder that does not exist makes the write fail with a reason.
    EXPECT_FALSE(platform::WriteFileAtomically(PathOf("missing/data.xml"), "x", &why));
    EXPECT_FALSE(why.empty());

    wxArrayString files;
    wxDir::GetAllFiles(Root(), &files);
    // Exactly one file remains, so neither write left a temporary file behind.
    EXPECT_EQ(files.size(), 1u);
}

TEST_F(PlatformTest, AnAtomicWriteThatCannotBeMadeKeepsTheOldFile)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const wxString path = WriteFile("data.xml", "old");
    ::chmod(Root().fn_str(), 0500);
    wxString why;
    EXPECT_FALSE(platform::WriteFileAtomically(path, "lost", &why));
    ::chmod(Root().fn_str(), 0700);
    EXPECT_FALSE(why.empty());
    // The failed write leaves the old content in place.
    EXPECT_EQ(quorvel::test::ReadBytes(path), "old");

    wxArrayString files;
    wxDir::GetAllFiles(Root(), &files);
    EXPECT_EQ(files.size(), 1u);
}

TEST_F(PlatformTest, NonAsciiFileNamesAreUtf8InTheCLocale)
{
    // Under the C locale, the file name must still reach the disk as its UTF-8 bytes; access with
    // the raw bytes proves it did.
    std::setlocale(LC_ALL, "C");
    const std::string name = "r\xc3\xa9sum\xc3\xa9 \xe6\x97\xa5.txt";
    const wxString path = Root() + wxString::FromUTF8(name);
    ASSERT_TRUE(wxFile().Create(path));
    EXPECT_TRUE(wxFileExists(path));
    EXPECT_EQ(::access((Root().utf8_string() + name).c_str(), F_OK), 0);

    const platform::FolderListing listing = platform::ListFolder(Root());
    ASSERT_EQ(listing.names.size(), 1u);
    // The listing gives the name back as the same wxString, and ClassifyEntry finds a plain file.
    EXPECT_EQ(listing.names.front(), wxString::FromUTF8(name));
    EXPECT_EQ(platform::ClassifyEntry(path).kind, platform::EntryKind::File);
}

TEST_F(PlatformTest, ListingGivesNamesThatAreNotUtf8AsTheirExactBytes)
{
    // The name is written with raw bytes that are not valid UTF-8, so wx cannot represent it as
    // text.
    const std::string raw = Root().utf8_string() + "bad\xff\xfe";
    ASSERT_TRUE(wxFile().Create(Root() + "good"));
    FILE* file = std::fopen(raw.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    platform::FolderListing listing = platform::ListFolder(Root());
    // The listing is sorted so its order is fixed. The check expects the entry with the odd bytes
    // first, and BytesOfName must give back its exact bytes.
    std::sort(listing.names.begin(), listing.names.end());
    ASSERT_EQ(listing.names.size(), 2u);
    EXPECT_EQ(platform::BytesOfName(listing.names[0]), "bad\xff\xfe");
    EXPECT_EQ(listing.names[1], "good");
    // The listed name, joined to the root, must still reach the file on disk.
    EXPECT_EQ(platform::ClassifyEntry(Root() + listing.names[0]).kind, platform::EntryKind::File);
}
