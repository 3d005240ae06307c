// The walk over a source (order, links, special files, names a manifest
// cannot hold, what a backup's walk logs of what it leaves out) and the
// job's filters as the two traversers apply them.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/thread/thread.hpp>

#include "engine/Traversers.h"
#include "jobs/Job.h"
#include "support/Cancelled.h"
#include "support/TempDirTest.h"
#include "platform/ExactFileNames.h"

namespace {

// Records the order in which the walk hands entries over, as paths relative
// to the root written with '/', folders marked "dir:".
class RecordingTraverser : public wxDirTraverser {
public:
    // The root is kept only for its length, which Relative strips from each path; a root given
    // without a trailing slash leaves a leading "/" on every recorded path, as in "dir:/a".
    explicit RecordingTraverser(const wxString& root) : root(root) {}

    // The file is recorded before the stop check, so the file named by stopAt is the last entry in
    // visits.
    wxDirTraverseResult OnFile(const wxString& path) override
    {
        visits.push_back(Relative(path));
        return stopAt == visits.back() ? wxDIR_STOP : wxDIR_CONTINUE;
    }
    // An ignored folder is still recorded as "dir:..." and only then refused, so its name appears
    // in visits but nothing below it does.
    wxDirTraverseResult OnDir(const wxString& path) override
    {
        visits.push_back("dir:" + Relative(path));
        return ignored == Relative(path) ? wxDIR_IGNORE : wxDIR_CONTINUE;
    }

    std::vector<std::string> visits;
    // Both stay empty unless a test sets them before the walk, so that one folder is ignored or
    // the walk stops at one file.
    std::string ignored;
    std::string stopAt;

private:
    // Strips the root's characters and takes the name's bytes, so a name such as "bad\xff.txt"
    // that is not valid UTF-8 is compared byte for byte with the expected strings.
    std::string Relative(const wxString& path) const { return platform::BytesOfName(path.Mid(root.length())); }

    wxString root;
};

class TraversalTest : public quorvel::test::TempDirTest {
protected:
    // The job carries only a title and a source; each test sets filters or a destination on the
    // copy it gets back.
    Job JobOn(const wxString& source)
    {
        Job job;
        job.SetTitle("Docs");
        job.SetSource(source);
        return job;
    }

    // The files that BasicDirTraverser collects below `root`, relative.
    std::vector<std::string> Collected(const Job& job, const wxString& root)
    {
        // The traverser fills this list with full paths, which are cut down to paths below root in
        // the loop that follows.
        wxArrayString files;
        BasicDirTraverser traverser(&files, &job, root);
        EXPECT_TRUE(TraverseFolder(root, traverser));
        std::vector<std::string> relative;
        for (const wxString& file : files)
            relative.push_back(file.Mid(root.length()).utf8_string());
        return relative;
    }

    // With applyExclusions false, the job's excluded folders are listed too, so comparing the two
    // calls shows exactly what the exclusions remove.
    std::vector<std::string> Folders(const Job& job, const wxString& root, bool applyExclusions)
    {
        wxArrayString folders;
        BasicFolderTraverser traverser(&folders, job, applyExclusions, root);
        EXPECT_TRUE(TraverseFolder(root, traverser));
        std::vector<std::string> relative;
        for (const wxString& folder : folders)
            relative.push_back(folder.Mid(root.length()).utf8_string());
        return relative;
    }

    void Symlink(const wxString& target, const wxString& link)
    {
        // symlink does not check its target, so this also makes the dangling link that points to
        // "nowhere".
        ASSERT_EQ(::symlink(target.fn_str(), link.fn_str()), 0);
    }
};

using Strings = std::vector<std::string>;

}  // namespace

// Expected order: the subfolders come first in sorted order, and each one is walked in full before
// the next, including the empty one. The root's own files follow in byte order, so ".hidden" ('.'
// is 0x2E) comes before "a.txt".
TEST_F(TraversalTest, SubfoldersComeBeforeAFoldersOwnFilesInSortedOrder)
{
    for (const char* name : {"b.txt", "a.txt", ".hidden", "z/2.txt", "z/1.txt", "m/deep/x.txt", "m/y.txt"})
        WriteFile(wxString("src/") + name, "x");
    ASSERT_EQ(::mkdir(PathOf("src/empty").fn_str(), 0700), 0);

    RecordingTraverser traverser(PathOf("src/"));
    ASSERT_TRUE(TraverseFolder(PathOf("src/"), traverser));
    EXPECT_EQ(traverser.visits, (Strings{"dir:empty", "dir:m", "dir:m/deep", "m/deep/x.txt", "m/y.txt", "dir:z",
                                         "z/1.txt", "z/2.txt", ".hidden", "a.txt", "b.txt"}));
}

TEST_F(TraversalTest, IgnoredFoldersAreNotEnteredAndStopEndsTheWalk)
{
    for (const char* name : {"a/1.txt", "b/2.txt", "c/3.txt", "top.txt"})
        WriteFile(wxString("src/") + name, "x");

    RecordingTraverser ignoring(PathOf("src"));
    // The root has no trailing slash, so the relative name of folder b is "/b".
    ignoring.ignored = "/b";
    ASSERT_TRUE(TraverseFolder(PathOf("src"), ignoring));
    EXPECT_EQ(ignoring.visits, (Strings{"dir:/a", "/a/1.txt", "dir:/b", "dir:/c", "/c/3.txt", "/top.txt"}));

    RecordingTraverser stopping(PathOf("src/"));
    stopping.stopAt = "b/2.txt";
    ASSERT_TRUE(TraverseFolder(PathOf("src/"), stopping));
    // The walk ends right after "b/2.txt": neither "c" nor "top.txt" is reached.
    EXPECT_EQ(stopping.visits, (Strings{"dir:a", "a/1.txt", "dir:b", "b/2.txt"}));

    RecordingTraverser missing(PathOf("nothing/"));
    // A missing root makes the walk return false without handing over a single entry.
    EXPECT_FALSE(TraverseFolder(PathOf("nothing/"), missing));
    EXPECT_TRUE(missing.visits.empty());
}

TEST_F(TraversalTest, LinksAndSpecialFilesFollowTheWalkRuleAndAreReported)
{
    WriteFile("src/plain.txt", "p");
    WriteFile("src/sub/inner.txt", "i");
    WriteFile("outside/target.txt", "t");
    const wxString src = PathOf("src/");
    Symlink(PathOf("outside/target.txt"), src + "file-link");
    // A link back to the source would make the walk loop if it were followed; it is reported as a
    // link to a folder and not entered.
    Symlink(src, src + "sub/loop-to-source");
    Symlink(PathOf("outside"), src + "folder-link");
    Symlink(PathOf("nowhere"), src + "dangling");
    ASSERT_EQ(::mkfifo((src + "fifo").fn_str(), 0600), 0);
    // The name is built from bytes and created with open rather than through wxString, so the raw
    // 0xFF byte stays in it.
    const std::string badName = std::string(src.fn_str()) + "bad\xff.txt";
    const int fd = ::open(badName.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    WriteFile(wxString::FromUTF8("src/ctl\x01.txt"), "c");
    WriteFile(wxString::FromUTF8("src/tab\tand\nnewline.txt"), "n");

    RecordingTraverser traverser(src);
    std::vector<std::pair<std::string, std::string>> skipped;
    // Each skipped entry goes to this callback with its reason. A link to a file is walked like a
    // file and shows up in visits.
    ASSERT_TRUE(TraverseFolder(src, traverser, [&](const wxString& path, const wxString& reason) {
        skipped.emplace_back(path.Mid(src.length()).utf8_string(), reason.utf8_string());
    }));

    // Every name is walked, whatever bytes it holds.
    EXPECT_EQ(traverser.visits, (Strings{"dir:sub", "sub/inner.txt", "bad\xff.txt", "ctl\x01.txt", "file-link",
                                         "plain.txt", "tab\tand\nnewline.txt"}));
    // The reasons are checked as a set, so the order of the reports does not matter.
    std::sort(skipped.begin(), skipped.end());
    EXPECT_EQ(skipped, (std::vector<std::pair<std::string, std::string>>{
                           {"dangling", "a link to nothing"},
                           {"fifo", "a named pipe"},
                           {"folder-link", "a link to a folder"},
                           {"sub/loop-to-source", "a link to a folder"},
                       }));
}

// A backup's walk names in its log each entry it leaves out, by its path
// below the root, and once it has ended, in one line, the job's own backups
// that it met in its source and did not enter.
TEST_F(TraversalTest, ABackupsWalkLogsEachEntryLeftOutThenTheJobsOwnBackupsItMet)
{
    WriteFile("src/a.txt", "a");
    // When the destination is src/Backups, this archive lies inside the folder that is left out.
    // When the destination is elsewhere, it is walked like any other file.
    WriteFile("src/Backups/Quorvel/Docs/_fDocs.zip", "z");
    const wxString src = PathOf("src/");
    ASSERT_EQ(::mkfifo((src + "sub-fifo").fn_str(), 0600), 0);
    const struct {
        const char* what;
        wxString destination;
        Strings visits;
        Strings lines;
    } cases[] = {
        {"the destination inside the source", src + "Backups", Strings{"a.txt"},
         Strings{"Skipped: \"sub-fifo\" (a named pipe).",
                 "Left out of the backup: \"Backups/\" (the job's destination, which lies inside its source)."}},
        {"the destination elsewhere", PathOf("elsewhere"),
         Strings{"dir:Backups", "dir:Backups/Quorvel", "dir:Backups/Quorvel/Docs", "Backups/Quorvel/Docs/_fDocs.zip",
                 "a.txt"},
         Strings{"Skipped: \"sub-fifo\" (a named pipe)."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Job job = JobOn(src);
        job.SetDestination(c.destination);
        RecordingTraverser traverser(src);
        Strings lines;
        // The per-entry skip lines come out during the walk. The line about the left-out
        // destination comes after it ends, which is why it is second in the first case.
        EXPECT_TRUE(TraverseBackupSource(src, traverser, LeftOutFolders(job, src),
                                         [&lines](const wxString& line) { lines.push_back(line.utf8_string()); }));
        EXPECT_EQ(traverser.visits, c.visits);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(TraversalTest, ExtensionFiltersMatchExactlyWithTheIncludeListFirst)
{
    for (const char* name : {"a.jpg", "b.txt", "c.TXT", "noext", "d.png", "e.tar.gz"})
        WriteFile(wxString("src/") + name, "x");
    const struct {
        const char* included;
        const char* excluded;
        Strings expected;
    } cases[] = {
        {"", "", {"a.jpg", "b.txt", "c.TXT", "d.png", "e.tar.gz", "noext"}},
        {".jpg,.txt", ".jpg", {"b.txt"}},
        {".txt", "", {"b.txt"}},
        {"", ".txt,.png", {"a.jpg", "c.TXT", "e.tar.gz", "noext"}},
        {".", "", {"noext"}},
        {".gz", "", {"e.tar.gz"}},
        {".txt ,.jpg", "", {"a.jpg"}},
    };
    for (const auto& c : cases) {
        Job job = JobOn(PathOf("src/"));
        job.SetIncludedFileFilter(c.included);
        job.SetExcludedFileFilter(c.excluded);
        EXPECT_EQ(Collected(job, PathOf("src/")), c.expected) << c.included << " / " << c.excluded;
    }
}

TEST_F(TraversalTest, ExcludedFilesAndFoldersMatchRelativeToTheirRoots)
{
    for (const char* name : {"keep.txt", "skip.txt", "tmp/t.txt", "tmp/deep/t2.txt", "a/tmp/kept.txt", "Case/c.txt",
                             ".hidden/h.txt"})
        WriteFile(wxString("src/") + name, "x");
    // The same tree seen through another root, as through a shadow copy.
    for (const char* name : {"keep.txt", "skip.txt", "tmp/t.txt", "a/tmp/kept.txt"})
        WriteFile(wxString("snapshot/src/") + name, "x");
    WriteFile("elsewhere/skip.txt", "x");

    Job job = JobOn(PathOf("src"));
    job.AddExcludedFile(PathOf("src/skip.txt"));
    // This path is not below the source, so no file under either root can match it.
    job.AddExcludedFile(PathOf("xyz/keep.txt"));  // not below the source: matches nothing
    job.AddExcludedFolder(PathOf("src/tmp/"));
    // Matching is by exact letters, so "case/" leaves "Case/c.txt" in place.
    job.AddExcludedFolder(PathOf("src/case/"));  // another letter case excludes nothing

    EXPECT_EQ(Collected(job, PathOf("src/")),
              (Strings{".hidden/h.txt", "Case/c.txt", "a/tmp/kept.txt", "keep.txt"}));
    // Exclusions are matched relative to the root, so skip.txt and tmp/ are also left out below
    // snapshot/src/. Nothing under "elsewhere" is walked, because it lies under neither root.
    EXPECT_EQ(Collected(job, PathOf("snapshot/src/")), (Strings{"a/tmp/kept.txt", "keep.txt"}));

    EXPECT_EQ(Folders(job, PathOf("src/"), true), (Strings{".hidden", "Case", "a", "a/tmp"}));
    // Without exclusions, tmp and its subfolder tmp/deep come back.
    EXPECT_EQ(Folders(job, PathOf("src/"), false), (Strings{".hidden", "Case", "a", "a/tmp", "tmp", "tmp/deep"}));
}

TEST_F(TraversalTest, ACancelStopsTheWalkAtTheNextEntry)
{
    for (const char* name : {"a/1.txt", "b/2.txt", "3.txt"})
        WriteFile(wxString("src/") + name, "x");
    const Job job = JobOn(PathOf("src/"));
    wxArrayString files;
    BasicDirTraverser traverser(&files, &job, PathOf("src/"));
    EXPECT_TRUE(quorvel::test::RunCancelled([&] { TraverseFolder(PathOf("src/"), traverser); }));
    // The list stays empty because the cancel takes effect before the first file is collected.
    EXPECT_TRUE(files.empty());
}
