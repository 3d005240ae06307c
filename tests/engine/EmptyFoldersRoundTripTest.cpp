// Empty folders of a job's source round trip, with their modes, through a
// full backup, which stores each as a folder entry ("name/") with its mode
// and time, and through the differential and incremental backups made
// after it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include <sys/stat.h>

#include <wx/filename.h>

#include "core/ZipNames.h"
#include "engine/BackupEngine.h"
#include "ChangesFixture.h"

namespace {

using quorvel::test::ShellQuoted;

using namespace quorvel::test::changes;

void MakeFolder(const wxString& path, int mode = 0755)
{
    ASSERT_TRUE(wxFileName::Mkdir(path, 0755, wxPATH_MKDIR_FULL)) << path;
    ASSERT_EQ(::chmod(path.fn_str(), static_cast<mode_t>(mode)), 0) << path;
}

unsigned ModeOf(const wxString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.fn_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

class EmptyFoldersRoundTripTest : public ChangesFixture {
protected:
    // What python's zipfile lists of the archive, one entry a line: its
    // name, the system that made it, and a folder's mode in octal.
    std::string ZipfileListing(const wxString& archive)
    {
        const wxString script = PathOf("list.py");
        const wxString out = PathOf("listing.txt");
        WriteBytes(script, "import sys, zipfile\n"
                           "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                           "    print(i.filename, i.create_system, *([oct(i.external_attr >> 16)] if i.is_dir() else []))\n");
        EXPECT_EQ(std::system(("python3 " + ShellQuoted(script) + " " + ShellQuoted(archive) + " > " + ShellQuoted(out)).c_str()), 0);
        return ReadBytes(out);
    }

    // Restores the backup into a new folder: its empty folders, whose
    // modes are checked.
    std::set<wxString> RestoredEmptyFolders(const Job& job, int type, const wxString& archive)
    {
        const wxString restored = Restore(job, type, archive);
        std::set<wxString> folders;
        Restored(restored, &folders);
        EXPECT_EQ(ModeOf(restored + "private"), 0700u);
        EXPECT_EQ(ModeOf(restored + "only-folders/y"), 0750u);
        EXPECT_NE(StatusOf(job), JobStatusFailed);
        return folders;
    }

    // The folder entries of the change records in the archive's manifest.
    std::string AddedFoldersRecorded(const wxString& archive)
    {
        const wxString manifest = PathOf("manifest.xml");
        EXPECT_EQ(std::system(("unzip -p " + ShellQuoted(archive) + " .quorvelinfo > " + ShellQuoted(manifest)).c_str()), 0);
        const std::string text = ReadBytes(manifest);
        std::string added;
        for (size_t at = text.find("<FolderForAddition"); at != std::string::npos;
             at = text.find("<FolderForAddition", at + 1))
            added += text.substr(at, text.find("/>", at) + 2 - at) + "\n";
        return added;
    }
};

}  // namespace

TEST_F(EmptyFoldersRoundTripTest, EveryEmptyFolderComesBackFromTheFullBackupAndTheChangesAfterIt)
{
    Job job = ListedJob("Folders", ComparisonCrc32Checksum);
    job.SetExcludedFileFilter(".tmp");
    const wxString src = job.GetSource();
    WriteBytes(src + "docs/a.txt", "a");
    MakeFolder(src + "docs/empty-inside");
    MakeFolder(src + "empty");
    MakeFolder(src + "private", 0700);
    // Folders holding only folders come back with those.
    MakeFolder(src + "nest/deeper/deepest");
    MakeFolder(src + "only-folders/x");
    MakeFolder(src + "only-folders/y", 0750);
    // A folder whose files are all excluded is empty in the backup.
    WriteBytes(src + "only-excluded/skip.tmp", "left out");
    ASSERT_EQ(::chmod((src + "only-excluded").fn_str(), 0755), 0);
    // An excluded folder is not stored at all.
    MakeFolder(src + "excluded/inner");
    job.AddExcludedFolder(src + "excluded/");
    WriteBytes(src + "top.txt", "top");
    for (const char* folder : {"docs", "nest", "nest/deeper", "only-folders"})
        ASSERT_EQ(::chmod((src + folder).fn_str(), 0755), 0);

    const wxString full = BackUp(job, BackupTypeFull);
    ASSERT_FALSE(full.empty());
    EXPECT_TRUE(UnzipAccepts(full));
    // In walk order, every folder before its content, each made on Unix
    // (3) with its folder's mode.
    EXPECT_EQ(ZipfileListing(full), "docs/ 3 0o40755\n"
                                    "docs/empty-inside/ 3 0o40755\n"
                                    "docs/a.txt 3\n"
                                    "empty/ 3 0o40755\n"
                                    "nest/ 3 0o40755\n"
                                    "nest/deeper/ 3 0o40755\n"
                                    "nest/deeper/deepest/ 3 0o40755\n"
                                    "only-excluded/ 3 0o40755\n"
                                    "only-folders/ 3 0o40755\n"
                                    "only-folders/x/ 3 0o40755\n"
                                    "only-folders/y/ 3 0o40750\n"
                                    "private/ 3 0o40700\n"
                                    "top.txt 3\n"
                                    ".quorvelinfo 3\n");
    // unzip makes them with their modes.
    const wxString unzipped = PathOf("unzipped/");
    ASSERT_EQ(std::system(("unzip -qq " + ShellQuoted(full) + " -d " + ShellQuoted(unzipped)).c_str()), 0);
    EXPECT_EQ(ModeOf(unzipped + "private"), 0700u);
    EXPECT_EQ(ModeOf(unzipped + "only-folders/y"), 0750u);

    const std::set<wxString> fullFolders = {"docs/empty-inside", "empty",          "nest/deeper/deepest",
                                            "only-excluded",     "only-folders/x", "only-folders/y",
                                            "private"};
    EXPECT_EQ(RestoredEmptyFolders(job, BackupTypeFull, full), fullFolders);

    // A differential records only the folder added since.
    MakeFolder(src + "added-empty");
    WriteBytes(src + "new.txt", "new");
    const wxString differential = BackUp(job, BackupTypeDifferential);
    ASSERT_FALSE(differential.empty());
    EXPECT_EQ(AddedFoldersRecorded(differential), "<FolderForAddition folder=\"added-empty\"/>\n");
    std::set<wxString> withAdded = fullFolders;
    withAdded.insert("added-empty");
    EXPECT_EQ(RestoredEmptyFolders(job, BackupTypeDifferential, differential), withAdded);

    // An incremental after it: a stored empty folder deleted.
    ASSERT_TRUE(wxFileName::Rmdir(src + "empty"));
    WriteBytes(src + "top.txt", "changed");
    const wxString incremental = BackUp(job, BackupTypeIncremental);
    ASSERT_FALSE(incremental.empty());
    EXPECT_EQ(AddedFoldersRecorded(incremental), "");
    withAdded.erase("empty");
    EXPECT_EQ(RestoredEmptyFolders(job, BackupTypeIncremental, incremental), withAdded);
}
