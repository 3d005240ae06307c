// Every folder of a backup's walk keeps its permission bits and its
// modification time at every point: the full backup stores each folder as an
// entry of its own, differential and incremental backups record the folders
// added and those whose mode or time changed, and every restore route, into
// a new folder or into one that holds an earlier restore, gives each folder
// of the point its mode and time once its content is written. Run as an
// unprivileged user: the owner of a folder of mode 0555 cannot write into
// it, as root could.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <wx/filename.h>

#include "core/ExtractZip.h"
#include "core/ZipNames.h"
#include "engine/BackupEngine.h"
#include "engine/ChangeRecords.h"
#include "platform/ExactFileNames.h"
#include "support/MountNamespace.h"
#include "support/Unprivileged.h"
#include "support/ZipBuilder.h"
#include "RequestsFixture.h"

namespace {

using namespace quorvel::test::changes;
using quorvel::test::ShellQuoted;

constexpr int64_t kFirstTime = 1500000000;
constexpr int64_t kSecondTime = 1600000000;
constexpr int64_t kThirdTime = 1700000000;

// A file or folder of a tree as the round trips compare it.
struct Entry {
    bool folder = false;
    std::string content;
    unsigned mode = 0;  // permission bits
    int64_t modified = 0;

    bool operator==(const Entry& other) const
    {
        return folder == other.folder && content == other.content && mode == other.mode &&
               modified == other.modified;
    }
};

// Relative name ('/' between folders) -> entry.
using Entries = std::map<std::string, Entry>;

void Collect(const std::string& root, const std::string& relative, Entries& entries)
{
    DIR* listing = ::opendir((root + relative).c_str());
    ASSERT_NE(listing, nullptr) << root + relative;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(relative + name);
    }
    ::closedir(listing);
    for (const std::string& name : names) {
        struct stat status {};
        ASSERT_EQ(::lstat((root + name).c_str(), &status), 0) << name;
        Entry& entry = entries[name];
        entry.folder = S_ISDIR(status.st_mode);
        entry.mode = status.st_mode & 07777;
        entry.modified = status.st_mtim.tv_sec;
        if (entry.folder)
            Collect(root, name + "/", entries);
        else
            entry.content = ReadBytes(platform::NameOfBytes(root + name));
    }
}

// Every file and folder below `folder`, the restored manifest left out.
Entries TreeEntries(const wxString& folder)
{
    Entries entries;
    Collect(platform::BytesOfName(folder), std::string(), entries);
    entries.erase(".quorvelinfo");
    return entries;
}

std::string Describe(const Entry& entry)
{
    std::ostringstream text;
    text << (entry.folder ? "folder " : "file ") << std::oct << entry.mode << std::dec << " at " << entry.modified;
    return text.str();
}

// Compares what `actual` holds of `expected` (all of it unless
// `others`: entries `expected` does not name may stand beside), naming
// each entry that differs.
void ExpectEntries(const Entries& actual, const Entries& expected, bool others = false)
{
    std::string differences;
    for (const auto& [name, entry] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end())
            differences += "missing: " + name + "\n";
        else if (!(found->second == entry))
            differences += name + ": " + Describe(found->second) + ", expected " + Describe(entry) +
                           (found->second.content == entry.content ? "" : " (content differs)") + "\n";
    }
    for (const auto& [name, entry] : actual) {
        if (!others && !expected.count(name))
            differences += "not expected: " + name + "\n";
    }
    EXPECT_TRUE(differences.empty()) << differences;
}

// Entries of folders only.
Entries FoldersOf(const Entries& entries)
{
    Entries folders;
    for (const auto& [name, entry] : entries) {
        if (entry.folder)
            folders.emplace(name, entry);
    }
    return folders;
}

void Stamp(const wxString& path, unsigned mode, int64_t modified)
{
    const timeval times[2] = {{static_cast<time_t>(modified), 0}, {static_cast<time_t>(modified), 0}};
    ASSERT_EQ(::chmod(path.fn_str(), static_cast<mode_t>(mode)), 0) << path;
    ASSERT_EQ(::utimes(path.fn_str(), times), 0) << path;
}

size_t Depth(const wxString& path)
{
    return static_cast<size_t>(std::count(path.begin(), path.end(), '/'));
}

// A source tree being made: files are written at once, folders take their
// modes and times at the end, deepest first, as content written into a
// folder changes its time.
class TreeMaker {
public:
    explicit TreeMaker(const wxString& root) : root(root) {}
    ~TreeMaker() { Finish(); }

    void Folder(const wxString& name, unsigned mode, int64_t modified)
    {
        if (!wxDirExists(root + name))
            EXPECT_TRUE(wxFileName::Mkdir(root + name, 0700, wxPATH_MKDIR_FULL)) << name;
        else
            ::chmod((root + name).fn_str(), 0700);
        folders.push_back({name, mode, modified});
    }
    void File(const wxString& name, const std::string& content, unsigned mode, int64_t modified)
    {
        WriteBytes(root + name, content);
        Stamp(root + name, mode, modified);
    }
    void Finish()
    {
        std::stable_sort(folders.begin(), folders.end(),
                         [](const Planned& a, const Planned& b) { return Depth(a.name) > Depth(b.name); });
        for (const Planned& folder : folders)
            Stamp(root + folder.name, folder.mode, folder.modified);
        folders.clear();
    }

private:
    struct Planned {
        wxString name;
        unsigned mode;
        int64_t modified;
    };
    wxString root;
    std::vector<Planned> folders;
};

// Removes a folder with everything in it, whatever its modes.
void RemoveFolder(const wxString& path)
{
    ASSERT_EQ(std::system(("chmod -R u+rwx " + ShellQuoted(path) + " && rm -rf " + ShellQuoted(path)).c_str()), 0);
}

const unsigned kModes[] = {0755, 0700, 0750, 0711, 0555};

// Some hundreds of files in nested folders of every mode, full and empty,
// each with its own time.
void MakeSource(const wxString& src)
{
    TreeMaker tree(src);
    for (int g = 0; g < 24; ++g) {
        const wxString group = wxString::Format("g%02d/", g);
        const int64_t at = kFirstTime + g * 1000;
        tree.Folder(group, kModes[g % 5], at);
        tree.Folder(group + "sub", kModes[(g + 1) % 5], at + 1);
        tree.Folder(group + "sub/deep", kModes[(g + 2) % 5], at + 2);
        tree.Folder(group + "empty", kModes[(g + 3) % 5], at + 3);
        for (int i = 0; i < 8; ++i)
            tree.File(group + wxString::Format("f%d.txt", i), Pattern(40 + i * 13, g * 10 + i), 0644 - (i % 2) * 044,
                      at + 10 + i);
        for (int i = 0; i < 4; ++i)
            tree.File(group + wxString::Format("sub/s%d.txt", i), Pattern(20 + i, g + i), 0640, at + 20 + i);
        if (g % 3 != 0)
            tree.File(group + "sub/deep/d.txt", "deep", 0600, at + 30);
    }
    tree.Folder(".ssh", 0700, kFirstTime + 50000);
    tree.File(".ssh/id_ed25519.pub", "ssh-ed25519 AAAA user@host", 0644, kFirstTime + 50001);
    tree.File(".ssh/id_ed25519", "PRIVATE", 0600, kFirstTime + 50002);
    tree.Folder("grp", 0750, kFirstTime + 50010);
    tree.File("grp/notes.txt", "notes", 0640, kFirstTime + 50011);
    tree.Folder("a", 0755, kFirstTime + 50020);
    tree.Folder("a/b", 0755, kFirstTime + 50021);
    tree.Folder("a/b/c", 0711, kFirstTime + 50022);
    tree.File("a/b/c/x.txt", "x", 0644, kFirstTime + 50023);
    tree.File("top.txt", "top", 0644, kFirstTime + 50030);
}

class FolderStampsRoundTripTest : public RequestsFixture {
protected:
    // The folders whose modes and times the archive's change records carry,
    // each checked to have its entry in the archive with the mode the
    // source folder has.
    std::set<std::string> StampedFolders(const wxString& archive, const Entries& source)
    {
        const wxString folder = PathOf(wxString::Format("manifest-%d/", ++manifests));
        EXPECT_EQ(std::system(("unzip -qq " + ShellQuoted(archive) + " .quorvelinfo -d " + ShellQuoted(folder)).c_str()),
                  0);
        wxXmlDocument manifest;
        EXPECT_TRUE(manifest.Load(folder + ".quorvelinfo"));
        const ChangeRecords records = BackupEngine::ReadChangeRecords(manifest);
        std::map<std::string, ZipDirectoryEntry> entries;
        std::vector<ZipDirectoryEntry> directory;
        EXPECT_TRUE(ReadZipDirectory(archive, directory));
        for (const ZipDirectoryEntry& entry : directory)
            entries[entry.name] = entry;
        std::set<std::string> stamped;
        for (const auto& [name, entryName] : records.folderStamps) {
            const std::string key = platform::BytesOfName(name);
            stamped.insert(key);
            const auto entry = entries.find(platform::BytesOfName(entryName) + "/");
            if (entry == entries.end()) {
                ADD_FAILURE() << "no entry for " << key;
                continue;
            }
            EXPECT_EQ(entry->second.madeBy >> 8, 3) << key;
            EXPECT_EQ(StampOfEntry(entry->second).mode, S_IFDIR | source.at(key).mode) << key;
            EXPECT_EQ(StampOfEntry(entry->second).modified, source.at(key).modified) << key;
        }
        return stamped;
    }

    // Restores the archive into the folder (a new one when empty) and
    // compares what it holds with the point.
    void ExpectRestored(const Job& job, int type, const wxString& archive, const Entries& point,
                        const wxString& into = wxString())
    {
        const wxString restored = Restore(job, type, archive, into);
        EXPECT_NE(StatusOf(job), JobStatusFailed);
        ExpectEntries(TreeEntries(restored), point, !into.empty());
    }

    // Makes a backup of the job's source and notes it, with the source's
    // tree as it stands, as the next point.
    void BackUpPoint(const Job& job, int type)
    {
        backups.emplace_back(type, BackUp(job, type));
        ASSERT_FALSE(backups.back().second.empty());
        points.push_back(TreeEntries(job.GetSource()));
    }

    // Backs up three points: a folder with a file and an empty one; a
    // folder with a file and an empty one added (a differential); another
    // empty one added (an incremental).
    void BackUpChainThatAddsFolders(const Job& job)
    {
        const wxString src = job.GetSource();
        {
            TreeMaker tree(src);
            tree.Folder("docs", 0750, kFirstTime);
            tree.File("docs/d.txt", "d", 0644, kFirstTime + 1);
            tree.Folder("empty", 0700, kFirstTime + 2);
        }
        BackUpPoint(job, BackupTypeFull);
        {
            TreeMaker tree(src);
            tree.Folder("added", 0750, kSecondTime);
            tree.File("added/x.txt", "x", 0644, kSecondTime + 1);
            tree.Folder("added-empty", 0711, kSecondTime + 2);
        }
        BackUpPoint(job, BackupTypeDifferential);
        {
            TreeMaker tree(src);
            tree.Folder("later-empty", 0700, kThirdTime);
        }
        BackUpPoint(job, BackupTypeIncremental);
    }

    int manifests = 0;
    // The backups made by BackUpPoint, with their kinds, and the source's
    // tree at each.
    std::vector<std::pair<int, wxString>> backups;
    std::vector<Entries> points;
};

}  // namespace

TEST_F(FolderStampsRoundTripTest, EveryFolderOfEveryPointComesBackWithItsModeAndTimeOnEveryRoute)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    Job job = ListedJob("Folders", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    MakeSource(src);
    BackUpPoint(job, BackupTypeFull);
    ASSERT_GT(points[0].size(), 400u);

    // The full backup holds an entry of every folder, made on Unix with the
    // folder's mode and time.
    std::vector<ZipDirectoryEntry> directory;
    ASSERT_TRUE(ReadZipDirectory(backups[0].second, directory));
    Entries stored;
    for (const ZipDirectoryEntry& entry : directory) {
        EXPECT_EQ(entry.madeBy >> 8, 3) << entry.name;
        if (entry.name.back() == '/') {
            const platform::FileStamp stamp = StampOfEntry(entry);
            stored[entry.name.substr(0, entry.name.size() - 1)] = {true, "", stamp.mode & 07777, stamp.modified};
        }
    }
    ExpectEntries(stored, FoldersOf(points[0]));
    // Other zip tools give them back too.
    for (const std::string& command : {std::string("unzip -qq ") + ShellQuoted(backups[0].second) + " -d ",
                                       "bsdtar -xpf " + ShellQuoted(backups[0].second) + " -C "}) {
        SCOPED_TRACE(command);
        const wxString unpacked = PathOf(wxString::Format("unpacked-%d/", ++manifests));
        ASSERT_TRUE(wxFileName::Mkdir(unpacked, 0700, wxPATH_MKDIR_FULL));
        ASSERT_EQ(std::system((command + ShellQuoted(unpacked)).c_str()), 0);
        ExpectEntries(TreeEntries(unpacked), points[0]);
    }

    // A chmod, a touch, a folder added with files, an empty one added, a
    // folder deleted, and one whose subfolder was deleted.
    {
        TreeMaker tree(src);
        tree.Folder("g00", 0750, kFirstTime);
        tree.Folder("g02", kModes[2], kSecondTime + 2);
        tree.Folder("added", 0750, kSecondTime + 10);
        tree.File("added/x.txt", "x", 0644, kSecondTime + 11);
        tree.Folder("added/inner", 0700, kSecondTime + 12);
        tree.File("added/inner/y.txt", "y", 0600, kSecondTime + 13);
        tree.Folder("added-empty", 0711, kSecondTime + 14);
        tree.Folder("g04", kModes[4], kSecondTime + 4);
        RemoveFolder(src + "g03");
        RemoveFolder(src + "g04/sub");
    }
    BackUpPoint(job, BackupTypeDifferential);
    EXPECT_EQ(StampedFolders(backups[1].second, points[1]),
              (std::set<std::string>{"g00", "g02", "added", "added/inner", "added-empty", "g04"}));

    // Since the differential: another chmod and touch, a folder of mode
    // 0555 added into an added one, the empty one deleted.
    {
        TreeMaker tree(src);
        tree.Folder("g05", 0711, kFirstTime + 5000);
        tree.Folder("a/b", 0755, kThirdTime);
        tree.Folder("grp", 0770, kFirstTime + 50010);
        tree.Folder("added/more", 0555, kThirdTime + 1);
        tree.File("added/more/m.txt", "m", 0444, kThirdTime + 2);
        tree.Folder("added", 0750, kThirdTime + 3);
        RemoveFolder(src + "added-empty");
    }
    BackUpPoint(job, BackupTypeIncremental);
    EXPECT_EQ(StampedFolders(backups[2].second, points[2]),
              (std::set<std::string>{"g05", "a/b", "grp", "added", "added/more"}));
    // A backup of a source that did not change records no folder.
    const wxString unchanged = BackUp(job, BackupTypeIncremental);
    ASSERT_FALSE(unchanged.empty());
    EXPECT_EQ(StampedFolders(unchanged, points[2]), std::set<std::string>());

    // Each point by its own route, into a new folder; then each, and the
    // first again, into one folder that holds the restore before it.
    for (size_t i = 0; i < backups.size(); ++i) {
        SCOPED_TRACE(backups[i].second.utf8_string());
        ExpectRestored(job, backups[i].first, backups[i].second, points[i]);
    }
    // A single file of a folder that its owner may not write into, saved
    // from the changes that added it.
    const wxString saved = SaveSnapshot(job, "added/more/m.txt", backups[2].second);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(ReadBytes(saved), "m");

    const wxString filled = PathOf("filled");
    for (const size_t i : {0, 1, 2, 0}) {
        SCOPED_TRACE("into an earlier restore: " + backups[i].second.utf8_string());
        ExpectRestored(job, backups[i].first, backups[i].second, points[i], filled);
    }
}

// An archive of an earlier version, without folder entries, still restores:
// the folders its files need are made with the default mode (not left open
// to their owner alone), and an existing folder keeps its mode. The first
// differential after it records every folder, whose reference recorded
// none.
TEST_F(FolderStampsRoundTripTest, AnArchiveWithoutFolderEntriesStillRestoresAndTheNextChangesStampEveryFolder)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    Job job = ListedJob("Earlier", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    {
        TreeMaker tree(src);
        tree.Folder("private", 0700, kFirstTime);
        tree.File("private/p.txt", "p", 0600, kFirstTime + 1);
        tree.Folder("shared", 0750, kFirstTime + 2);
        tree.File("shared/s.txt", "s", 0640, kFirstTime + 3);
        tree.Folder("shared/ro", 0555, kFirstTime + 4);
        tree.Folder("deep/er/est", 0711, kFirstTime + 5);
        tree.Folder("deep/er", 0755, kFirstTime + 6);
        tree.Folder("deep", 0755, kFirstTime + 7);
        tree.File("deep/er/est/d.txt", "d", 0644, kFirstTime + 8);
    }
    const Entries source = TreeEntries(src);
    const wxString full = BackUp(job, BackupTypeFull);
    ASSERT_FALSE(full.empty());
    ASSERT_EQ(std::system(("zip -qd " + ShellQuoted(full) + " '*/'").c_str()), 0);
    std::vector<ZipDirectoryEntry> directory;
    ASSERT_TRUE(ReadZipDirectory(full, directory));
    for (const ZipDirectoryEntry& entry : directory)
        ASSERT_NE(entry.name.back(), '/') << entry.name;

    const mode_t mask = ::umask(0);
    ::umask(mask);
    const wxString restored = Restore(job, BackupTypeFull, full);
    EXPECT_NE(StatusOf(job), JobStatusFailed);
    Entries expected = source;
    expected.erase("shared/ro");
    Entries actual = TreeEntries(restored);
    for (auto& [name, entry] : expected) {
        if (entry.folder) {
            entry.mode = 0777 & ~mask;
            entry.modified = actual.count(name) ? actual.at(name).modified : 0;
        }
    }
    ExpectEntries(actual, expected);

    const wxString differential = BackUp(job, BackupTypeDifferential);
    ASSERT_FALSE(differential.empty());
    EXPECT_EQ(StampedFolders(differential, source),
              (std::set<std::string>{"private", "shared", "shared/ro", "deep", "deep/er", "deep/er/est"}));
    const wxString filled = PathOf("filled");
    ExpectRestored(job, BackupTypeDifferential, differential, source, filled);

    // The earlier archive's files replace theirs; the folders keep their
    // modes.
    const wxString again = Restore(job, BackupTypeFull, full, filled);
    EXPECT_NE(StatusOf(job), JobStatusFailed);
    actual = TreeEntries(again);
    for (const auto& [name, entry] : source) {
        ASSERT_TRUE(actual.count(name)) << name;
        EXPECT_EQ(actual.at(name).mode, entry.mode) << name;
    }
}

// The full backup of a source whose walk ends with an empty folder, after
// every file, stores that folder too.
TEST_F(FolderStampsRoundTripTest, AnEmptyFolderLastInTheWalkIsStored)
{
    Job job = ListedJob("Last", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    {
        TreeMaker tree(src);
        tree.Folder("a", 0750, kFirstTime);
        tree.File("a/f.txt", "f", 0644, kFirstTime + 1);
        tree.Folder("z-empty", 0700, kFirstTime + 2);
    }
    const wxString full = BackUp(job, BackupTypeFull);
    ASSERT_FALSE(full.empty());
    const std::vector<wxString> names = ChangesFixture::EntriesOf(full);
    EXPECT_EQ(names, (std::vector<wxString>{"a/", "a/f.txt", "z-empty/", ".quorvelinfo"}));
    ExpectRestored(job, BackupTypeFull, full, TreeEntries(src));
}

// A folder whose name is not UTF-8 is stored, recorded and restored with its
// mode and time like any other: the full backup's entry of its exact bytes,
// the changes' record when it is added or its mode or time change.
TEST_F(FolderStampsRoundTripTest, AFolderWhoseNameIsNotUtf8KeepsItsModeAndTimeOnEveryRoute)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    Job job = ListedJob("Latin", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    const std::string latin = "caf\xE9";
    const std::string added = "\xE9t\xE9 \xFF";
    {
        TreeMaker tree(src);
        tree.Folder(platform::NameOfBytes(latin), 0750, kFirstTime);
        tree.File(platform::NameOfBytes(latin + "/menu.txt"), "menu", 0640, kFirstTime + 1);
    }
    BackUpPoint(job, BackupTypeFull);
    std::vector<ZipDirectoryEntry> directory;
    ASSERT_TRUE(ReadZipDirectory(backups[0].second, directory));
    const auto stored = std::find_if(directory.begin(), directory.end(),
                                     [&](const ZipDirectoryEntry& entry) { return entry.name == latin + "/"; });
    ASSERT_NE(stored, directory.end());
    EXPECT_EQ(stored->madeBy >> 8, 3);
    EXPECT_EQ(StampOfEntry(*stored).mode, S_IFDIR | 0750u);
    EXPECT_EQ(StampOfEntry(*stored).modified, kFirstTime);

    {
        TreeMaker tree(src);
        tree.Folder(platform::NameOfBytes(latin), 0705, kSecondTime);
        tree.Folder(platform::NameOfBytes(added), 0711, kSecondTime + 1);
    }
    BackUpPoint(job, BackupTypeDifferential);
    EXPECT_EQ(StampedFolders(backups[1].second, points[1]), (std::set<std::string>{latin, added}));
    {
        TreeMaker tree(src);
        tree.Folder(platform::NameOfBytes(added), 0700, kThirdTime);
    }
    BackUpPoint(job, BackupTypeIncremental);
    EXPECT_EQ(StampedFolders(backups[2].second, points[2]), (std::set<std::string>{added}));

    for (size_t i = 0; i < backups.size(); ++i) {
        SCOPED_TRACE(backups[i].second.utf8_string());
        ExpectRestored(job, backups[i].first, backups[i].second, points[i]);
    }
}

// Folders take their modes once everything is written, the deepest first: a
// folder whose mode lets not even its owner search it takes that mode after
// the folders in it took theirs.
TEST_F(FolderStampsRoundTripTest, AFolderItsOwnerCannotSearchTakesItsModeAfterTheFoldersInIt)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const quorvel::test::DosMoment moment = quorvel::test::LocalDosMoment(2015, 6, 1, 12, 0, 0);
    const wxString archive = PathOf("crafted.zip");
    WriteBytes(archive, quorvel::test::ZipBuilder()
                            .AddStamped("shut/", "", S_IFDIR | 0600, moment.dosDateTime, kFirstTime)
                            .AddStamped("shut/inner/", "", S_IFDIR | 0750, moment.dosDateTime, kFirstTime + 1)
                            .AddStamped("shut/inner/f.txt", "f", S_IFREG | 0640, moment.dosDateTime, kFirstTime + 2)
                            .Bytes());
    const wxString restored = PathOf("restored/");
    EXPECT_TRUE(ExtractZip(archive, restored));
    struct stat status {};
    ASSERT_EQ(::lstat((restored + "shut").fn_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_mtim.tv_sec, kFirstTime);
    ASSERT_EQ(::chmod((restored + "shut").fn_str(), 0700), 0);
    ExpectEntries(TreeEntries(restored + "shut/"),
                  Entries{{"inner", {true, "", 0750, kFirstTime + 1}}, {"inner/f.txt", {false, "f", 0640, kFirstTime + 2}}});
}

namespace {

// The permission bits and modification time of a folder.
Entry FolderEntry(const wxString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.fn_str(), &status), 0) << path;
    return {true, "", static_cast<unsigned>(status.st_mode & 07777), static_cast<int64_t>(status.st_mtim.tv_sec)};
}

// The manifest of the archive, as its bytes.
std::string ManifestText(const wxString& archive)
{
    wxString info;
    const wxString folder = archive + "-manifest/";
    EXPECT_TRUE(BackupEngine::ExtractBackupInfo(archive, folder, info));
    return ReadBytes(info);
}

// Takes the lines of the archive's manifest that begin with `start` (there
// is one at least) out of it, as an earlier version wrote it without them.
void DropManifestLines(const wxString& archive, const std::string& start)
{
    const wxString folder = archive + "-earlier/";
    ASSERT_TRUE(wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL));
    std::string manifest = ManifestText(archive);
    const size_t size = manifest.size();
    for (size_t at; (at = manifest.find("\n" + start)) != std::string::npos;)
        manifest.erase(at + 1, manifest.find('\n', at + 1) - at);
    ASSERT_LT(manifest.size(), size) << "no line begins with " << start;
    WriteBytes(folder + ".quorvelinfo", manifest);
    ASSERT_EQ(std::system(("cd " + ShellQuoted(folder) + " && zip -q " + ShellQuoted(archive) + " .quorvelinfo").c_str()),
              0);
}

// Takes the record of the source folder out of the archive's manifest.
void DropSourceFolderRecord(const wxString& archive)
{
    DropManifestLines(archive, "  <SourceFolder ");
}

}  // namespace

// Every backup records the source folder's own mode and time, and every
// route gives them to the job's folder inside the chosen one once its
// content is written: a private source folder does not come back open. A
// job's folder that stands there already, one its owner could not write
// into among them, takes them too. An archive without the record restores
// as before: the job's folder as a new folder is made, or as it stood.
TEST_F(FolderStampsRoundTripTest, TheJobsFolderTakesTheSourceFoldersModeAndTimeOnEveryRoute)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    Job job = ListedJob("Private", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    const struct {
        int type;
        unsigned mode;
        int64_t modified;
    } steps[] = {{BackupTypeFull, 0700, kFirstTime},
                 {BackupTypeDifferential, 0750, kSecondTime},
                 {BackupTypeIncremental, 0500, kThirdTime}};
    for (const auto& step : steps) {
        {
            TreeMaker tree(src);
            tree.File(wxString::Format("top-%d.txt", step.type), "top", 0644, step.modified + 1);
        }
        Stamp(src, step.mode, step.modified);
        BackUpPoint(job, step.type);
        EXPECT_NE(ManifestText(backups.back().second)
                      .find(wxString::Format("  <SourceFolder Mode=\"%04o\" Modified=\"%lld\"/>\n", step.mode,
                                             static_cast<long long>(step.modified))
                                .utf8_string()),
                  std::string::npos);
        ::chmod(src.fn_str(), 0700);
    }

    const wxString filled = PathOf("filled");
    ASSERT_TRUE(wxFileName::Mkdir(filled + "/Private", 0700, wxPATH_MKDIR_FULL));
    ::chmod(wxString(filled + "/Private").fn_str(), 0555);
    for (const size_t i : {0, 1, 2, 0}) {
        SCOPED_TRACE(backups[i].second.utf8_string());
        const Entry recorded{true, "", steps[i].mode, steps[i].modified};
        const wxString restored = Restore(job, backups[i].first, backups[i].second);
        EXPECT_NE(StatusOf(job), JobStatusFailed);
        EXPECT_EQ(Describe(FolderEntry(restored)), Describe(recorded));
        ::chmod(restored.fn_str(), 0700);
        ExpectEntries(TreeEntries(restored), points[i]);

        const wxString into = Restore(job, backups[i].first, backups[i].second, filled);
        EXPECT_NE(StatusOf(job), JobStatusFailed);
        EXPECT_EQ(Describe(FolderEntry(into)), Describe(recorded));
        ::chmod(into.fn_str(), 0700);
        ExpectEntries(TreeEntries(into), points[i], true);
        ::chmod(into.fn_str(), recorded.mode);
    }

    // Without the record: the job's folder made with the default mode, or
    // left as it stood.
    const mode_t mask = ::umask(022);
    for (const size_t i : {0, 2}) {
        SCOPED_TRACE(backups[i].second.utf8_string());
        DropSourceFolderRecord(backups[i].second);
        const wxString restored = Restore(job, backups[i].first, backups[i].second);
        EXPECT_NE(StatusOf(job), JobStatusFailed);
        EXPECT_EQ(FolderEntry(restored).mode, 0755u);
        ExpectEntries(TreeEntries(restored), points[i]);
        ::chmod(wxString(filled + "/Private").fn_str(), 0750);
        const wxString into = Restore(job, backups[i].first, backups[i].second, filled);
        EXPECT_NE(StatusOf(job), JobStatusFailed);
        EXPECT_EQ(FolderEntry(into).mode, 0750u);
    }
    ::umask(mask);
}

// While a restore writes, the folders it makes, the job's folder among
// them, are open to their owner alone, by every route: looked at as the
// first file of the deepest folder is reported written, before the end
// gives each its recorded mode.
TEST_F(FolderStampsRoundTripTest, FoldersAreOpenToTheirOwnerAloneWhileARestoreWrites)
{
    const mode_t mask = ::umask(022);
    Job job = ListedJob("Midway", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    {
        TreeMaker tree(src);
        tree.Folder("a", 0755, kFirstTime);
        tree.Folder("a/b", 0755, kFirstTime + 1);
        for (int i = 0; i < 40; ++i)
            tree.File(wxString::Format("a/b/f%02d.txt", i), Pattern(100, i), 0644, kFirstTime + 2);
        tree.File("top.txt", "top", 0644, kFirstTime + 3);
    }
    Stamp(src, 0755, kFirstTime + 4);
    BackUpPoint(job, BackupTypeFull);
    WriteBytes(src + "a/b/added.txt", "added");
    Stamp(src + "a/b", 0755, kSecondTime);
    Stamp(src, 0755, kSecondTime + 1);
    BackUpPoint(job, BackupTypeDifferential);
    WriteBytes(src + "a/b/later.txt", "later");
    Stamp(src + "a/b", 0755, kThirdTime);
    Stamp(src, 0755, kThirdTime + 1);
    BackUpPoint(job, BackupTypeIncremental);

    for (size_t i = 0; i < backups.size(); ++i) {
        SCOPED_TRACE(backups[i].second.utf8_string());
        const wxString chosen = PathOf(wxString::Format("midway-%zu", i));
        const wxString target = chosen + "/Midway/";
        std::mutex mutex;
        std::vector<std::string> midway;
        LogWindowOf(job)->onTask = [&](const wxString& text) {
            std::lock_guard<std::mutex> lock(mutex);
            if (!midway.empty() || !text.Contains("a/b/f"))
                return;
            for (const wxString& folder : {target, target + "a", target + "a/b"})
                midway.push_back(Describe(FolderEntry(folder)));
        };
        Restore(job, backups[i].first, backups[i].second, chosen);
        LogWindowOf(job)->onTask = nullptr;
        EXPECT_NE(StatusOf(job), JobStatusFailed);
        ASSERT_EQ(midway.size(), 3u);
        for (const std::string& folder : midway)
            EXPECT_EQ(folder.substr(0, 11), "folder 700 ") << folder;
        EXPECT_EQ(FolderEntry(target).mode, 0755u);
        ExpectEntries(TreeEntries(target), points[i]);
    }
    ::umask(mask);
}

// Folders of another user's in the target, which the restore may write
// into but whose mode and time it cannot set (the job's folder and a
// folder of the point): each is named with the reason, and the restore,
// which wrote every file, ends completed, by every route.
TEST_F(FolderStampsRoundTripTest, FoldersOfAnotherUsersThatKeepTheirModesFailNoRestore)
{
    const quorvel::test::OthersFolders theirs({{"Shared", 0777}, {"Shared/sub", 0777}});
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const wxString chosen = quorvel::test::OthersFolders::Root();
    ASSERT_FALSE(chosen.empty()) << "run as root, which makes the folders of another user";
    Job job = ListedJob("Shared", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    {
        TreeMaker tree(src);
        tree.Folder("sub", 0750, kFirstTime);
        tree.File("sub/s.txt", "s", 0640, kFirstTime + 1);
        tree.File("top.txt", "top", 0644, kFirstTime + 2);
    }
    BackUpPoint(job, BackupTypeFull);
    WriteBytes(src + "sub/added.txt", "added");
    Stamp(src + "sub", 0750, kSecondTime);
    BackUpPoint(job, BackupTypeDifferential);
    WriteBytes(src + "later.txt", "later");
    BackUpPoint(job, BackupTypeIncremental);

    const wxString target = chosen + "/Shared";
    for (size_t i = 0; i < backups.size(); ++i) {
        SCOPED_TRACE(backups[i].second.utf8_string());
        Restore(job, backups[i].first, backups[i].second, chosen);
        for (const wxString& folder : {target, target + "/sub"})
            EXPECT_TRUE(LogHas(job, "Folder \"" + folder +
                                        "\" was restored, but its permissions and modification time could not be "
                                        "set: Operation not permitted."))
                << folder;
        EXPECT_EQ(FolderEntry(target + "/sub").mode, 0777u);
        EXPECT_NE(StatusOf(job), JobStatusFailed);
        EXPECT_TRUE(LogHas(job, wxString::Format("Restore from %s backup completed successfully.",
                                                 i == 0 ? "full" : i == 1 ? "differential" : "incremental")));
        Entries expected = points[i];
        expected.erase("sub");
        ExpectEntries(TreeEntries(target + "/"), expected, true);
    }
}

// A differential or incremental backup of an earlier version, which
// recorded no mode and time of the folders it added, still restores: those
// folders, empty or not, are made with the default mode of a new folder, not
// left open to their owner alone.
TEST_F(FolderStampsRoundTripTest, FoldersAddedWithoutARecordOfTheirModesAreMadeWithTheDefaultMode)
{
    const mode_t mask = ::umask(022);
    Job job = ListedJob("Unrecorded", ComparisonCrc32Checksum);
    BackUpChainThatAddsFolders(job);
    for (const size_t i : {1, 2}) {
        SCOPED_TRACE(backups[i].second.utf8_string());
        DropManifestLines(backups[i].second, "  <FolderToBeStamped ");
        const wxString restored = Restore(job, backups[i].first, backups[i].second);
        EXPECT_NE(StatusOf(job), JobStatusFailed);
        for (const auto& [name, folder] : FoldersOf(points[i])) {
            if (!points[0].count(name)) {
                EXPECT_EQ(FolderEntry(restored + name).mode, 0755u) << name;
            }
        }
        EXPECT_EQ(ReadBytes(restored + "added/x.txt"), "x");
    }
    ::umask(mask);
}

// On a drive that keeps no modes (FAT), the folders a restore made cannot
// take theirs: by every route each is named as restored, the empty ones and
// those that later backups added among them, and the restore, which wrote
// every file, completes.
TEST_F(FolderStampsRoundTripTest, OnADriveWithoutModesEveryFolderTheRestoreMadeIsNamedAsRestored)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    Job job = ListedJob("Stick", ComparisonCrc32Checksum);
    BackUpChainThatAddsFolders(job);
    const wxString usb = PathOf("usb");
    ASSERT_TRUE(wxMkdir(usb));
    const quorvel::test::FatDrive drive(PathOf("usb.img"), usb);
    ASSERT_TRUE(drive.IsMounted()) << drive.Failure();
    for (size_t i = 0; i < backups.size(); ++i) {
        SCOPED_TRACE(backups[i].second.utf8_string());
        const wxString chosen = wxString::Format("%s/%zu", usb, i);
        const wxString target = chosen + "/Stick";
        Restore(job, backups[i].first, backups[i].second, chosen);
        std::vector<wxString> folders = {target};
        for (const auto& [name, folder] : FoldersOf(points[i]))
            folders.push_back(target + "/" + name);
        for (const wxString& folder : folders)
            EXPECT_TRUE(LogHas(job, "Folder \"" + folder +
                                        "\" was restored, but its permissions and modification time could not be "
                                        "set: Function not implemented."))
                << folder;
        for (const wxString& line : LogWindowOf(job)->GetLogLines())
            EXPECT_FALSE(line.StartsWith("The permissions and modification time of the folder")) << line;
        EXPECT_EQ(ReadBytes(target + "/docs/d.txt"), "d");
        EXPECT_NE(StatusOf(job), JobStatusFailed);
    }
}
