/*
 * Recognises backup archive names and checks whether backups and their folders can be read,
 * turning failures into UnreadableBackup entries and user-facing lines. Names are checked by hand
 * against the shape "_<kind><text>_<stamp>.zip". Readability is tested by opening the file and
 * reading its last block, where the zip directory lies. FindUnreadableBackups collects the
 * unreadable entries of a job's chosen kinds, and UnreadableBackupsText with TellUnreadableBackups
 * turns such a list into one notification.
 */
#include "engine/UnreadableBackups.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ExtractZip.h"
#include "core/GuiThread.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/OpenForReading.h"
#include "core/Paths.h"
#include "engine/BackupEngine.h"
#include "engine/WorkerFailure.h"
#include "platform/NativePath.h"

namespace {

// A zip archive is read from its end, where its directory lies.
constexpr off_t kLastBlock = 64 * 1024;

// The shape of an archive name's time stamp: a digit for each 0.
constexpr char kStampShape[] = "0000-00-00-00-00-00";
// Minus the terminator: 19 characters.
constexpr size_t kStampLength = sizeof(kStampShape) - 1;
constexpr char kArchiveEnd[] = ".zip";
constexpr size_t kArchiveEndLength = sizeof(kArchiveEnd) - 1;

// The time stamp's place in a name long enough to hold one before ".zip".
wxString StampPart(const wxString& name)
{
    // For a 27-character name, the stamp starts at 27 - 4 - 19 = 4 and runs up to ".zip".
    return name.Mid(name.length() - kArchiveEndLength - kStampLength, kStampLength);
}

wxString ReasonOf(int error)
{
    return OpenErrorText(error);
}

// 0 when something is at the path, else the reason lstat gives.
int LookAt(const wxString& path)
{
    struct stat info {};
    return ::lstat(NativePath(path).c_str(), &info) == 0 ? 0 : errno;
}

bool MeansNotThere(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

}  // namespace

bool IsBackupArchiveName(const wxString& name)
{
    // Checked by hand: a regular expression object keeps its matches in
    // itself, and names are checked on several threads.
    const size_t prefix = 2;
    // 24: the '_' before the stamp, the 19-character stamp and ".zip".
    const size_t tail = 1 + kStampLength + kArchiveEndLength;
    // At least 27 characters, which leaves one character or more between the kind letter and the
    // '_' that name[length - 24] must hold.
    if (name.length() < prefix + 1 + tail || name[0] != '_' || wxString("fdi").Find(name[1]) == wxNOT_FOUND ||
        !name.EndsWith(kArchiveEnd) || name[name.length() - tail] != '_')
        return false;
    const wxString stamp = StampPart(name);
    for (size_t i = 0; i < kStampLength; ++i) {
        const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        // Each position where the shape has '0' needs a digit, and each other position needs '-'.
        if (kStampShape[i] == '0' ? !digit : stamp[i] != '-')
            return false;
    }
    return true;
}

wxString StampOfBackupArchiveName(const wxString& name)
{
    return IsBackupArchiveName(name) ? StampPart(name) : wxString();
}

bool IsNotThere(const wxString& path)
{
    return MeansNotThere(LookAt(path));
}

wxString WhyPathCannotBeLookedAt(const wxString& path)
{
    const int error = LookAt(path);
    // A missing path is not treated as a reading problem, so it yields empty text just as a
    // readable one does.
    return error == 0 || MeansNotThere(error) ? wxString() : ReasonOf(error);
}

wxString WhyArchiveCannotBeRead(const wxString& archive)
{
    int error = 0;
    const int fd = OpenRegularFileForReading(archive, error);
    if (fd < 0)
        return ReasonOf(error);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else {
        // Up to the last 64 KiB, or the whole file when it is smaller; the bytes are only read to
        // prove they can be, never used.
        std::vector<char> block(static_cast<size_t>(std::min<off_t>(info.st_size, kLastBlock)));
        // Only a failed read counts; a short read is not an error.
        if (::pread(fd, block.data(), block.size(), info.st_size - static_cast<off_t>(block.size())) < 0)
            error = errno;
    }
    ::close(fd);
    return error == 0 ? wxString() : ReasonOf(error);
}

wxString WhyReadingArchiveIsRefused(const wxString& archive)
{
    return ::access(NativePath(archive).c_str(), R_OK) == 0 ? wxString() : ReasonOf(errno);
}

wxString CannotBeReadLine(const UnreadableBackup& backup)
{
    return wxString::Format(backup.IsFolder() ? "The folder of backups \"%s\" cannot be read: %s."
                                              : "The backup \"%s\" cannot be read: %s.",
                            backup.archive, backup.reason);
}

bool IsFolderAt(const wxString& path)
{
    struct stat info {};
    return ::lstat(NativePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

wxString FolderInPlaceLine(const wxString& archive)
{
    return wxString::Format("A folder stands where the backup \"%s\" should be.", archive);
}

wxString ArchiveCannotBeReadLine(const wxString& archive)
{
    // A folder is tested first so that it gets its own line rather than an open error.
    if (IsFolderAt(archive))
        return FolderInPlaceLine(archive);
    const wxString why = WhyArchiveCannotBeRead(archive);
    return why.empty() ? wxString() : CannotBeReadLine({archive, why});
}

void FailIfArchiveCannotBeRead(const wxString& archive)
{
    const wxString line = ArchiveCannotBeReadLine(archive);
    if (!line.empty())
        throw WorkerFailure(line);
}

wxString NotReadWholeLine(const wxString& archive)
{
    return wxString::Format("The backup \"%s\" could not be read whole.", archive);
}

void NoteIfUnreadable(const wxString& archive, UnreadableBackupList& unreadable)
{
    // Only names shaped like backup archives are examined; anything else is never noted.
    if (!IsBackupArchiveName(LastPathComponent(archive)))
        return;
    wxString reason = WhyArchiveCannotBeRead(archive);
    if (!reason.empty())
        unreadable.push_back({archive, std::move(reason)});
}

const char* const kNotReadWholeReason = "it could not be read whole (damaged or cut short)";

void NoteIfHeaderNotRead(const wxString& archive, UnreadableBackupList& unreadable)
{
    if (!IsBackupArchiveName(LastPathComponent(archive)))
        return;
    // The reason is the opening's, or an error met at the directory's end;
    // the whole directory is not read again only to learn it.
    const ZipArchive zip(archive, ZipDirectoryPart::LastEntry);
    if (zip.Error() != 0) {
        unreadable.push_back({archive, ReasonOf(zip.Error())});
        return;
    }
    // Reserved names are made empty, exclusively, and held locked by their
    // writer; they are not looked at closer, so that no lock taken here
    // makes a writer lose its name.
    struct stat info {};
    if (::lstat(NativePath(archive).c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0)
        return;
    // Every other case, including an opening that reported no error, is noted as not read whole.
    unreadable.push_back({archive, kNotReadWholeReason});
}

wxString ArchiveNotReadLine(const ZipArchive& zip, const wxString& path)
{
    if (IsFolderAt(path))
        return FolderInPlaceLine(path);
    // An opening error names its reason; otherwise the archive was opened but not read in full.
    if (zip.Error() != 0)
        return CannotBeReadLine({path, ReasonOf(zip.Error())});
    return NotReadWholeLine(path);
}

const UnreadableBackup* UnreadableMaybeNewer(const UnreadableBackupList& unreadable, const wxString& newestStamp)
{
    const UnreadableBackup* latest = nullptr;
    wxString latestStamp;
    const UnreadableBackup* folder = nullptr;
    for (const UnreadableBackup& backup : unreadable) {
        if (backup.IsFolder()) {
            // Only the first folder is kept, and it is returned only when no archive qualifies.
            folder = folder ? folder : &backup;
            continue;
        }
        const wxString stamp = StampOfBackupArchiveName(LastPathComponent(backup.archive));
        // Stamps have fixed width and the same layout, so comparing them as text orders them by
        // time. Equal to newestStamp counts, and of equal stamps the first one met stays.
        if (!stamp.empty() && stamp >= newestStamp && (!latest || stamp > latestStamp)) {
            latest = &backup;
            latestStamp = stamp;
        }
    }
    return latest ? latest : folder;
}

UnreadableBackupList FindUnreadableBackups(const Job& job, const wxString& kinds)
{
    UnreadableBackupList listed;
    const std::vector<wxString> archives = BackupEngine::ListBackupArchives(job.GetBackupFolder(), &listed);
    // The folders that cannot be listed may hold any kind; a name that
    // leads to no file is of the kind its name says.
    UnreadableBackupList found;
    for (UnreadableBackup& backup : listed) {
        // The character after '_' is the kind letter; folder entries pass whatever the kinds.
        if (backup.IsFolder() || kinds.Find(LastPathComponent(backup.archive)[1]) != wxNOT_FOUND)
            found.push_back(std::move(backup));
    }
    for (const wxString& archive : archives) {
        const wxString name = LastPathComponent(archive);
        // Unlike the listed entries, names found in the folder are shape-checked before their kind
        // letter is read.
        if (IsBackupArchiveName(name) && kinds.Find(name[1]) != wxNOT_FOUND)
            NoteIfUnreadable(archive, found);
    }
    return found;
}

wxString UnreadableBackupsText(const wxString& jobTitle, const UnreadableBackupList& unreadable)
{
    if (unreadable.empty())
        return wxString();
    const UnreadableBackup& first = unreadable.front();
    // A single folder and a single archive each get their own wording; more entries are joined
    // with "; ".
    if (unreadable.size() == 1 && first.IsFolder())
        return wxString::Format("Quorvel cannot read the folder \"%s\" of the job \"%s\": %s. The backups it "
                                "holds are not listed among the job's backups.",
                                first.archive, jobTitle, first.reason);
    if (unreadable.size() == 1)
        return wxString::Format("Quorvel cannot read the backup \"%s\" of the job \"%s\": %s. It is listed among "
                                "the job's backups as Unreadable.",
                                first.archive, jobTitle, first.reason);
    wxString each;
    for (const UnreadableBackup& backup : unreadable)
        each << (each.empty() ? "" : "; ") << "\"" << backup.archive << "\": " << backup.reason;
    const bool folders = std::any_of(unreadable.begin(), unreadable.end(),
                                     [](const UnreadableBackup& backup) { return backup.IsFolder(); });
    // When the list holds any folder, the wording says the backups inside it are not listed.
    if (folders)
        return wxString::Format("Quorvel cannot read these backups and folders of backups of the job \"%s\"; each "
                                "is listed among its backups as Unreadable, and the backups the folders hold are not "
                                "listed: %s.",
                                jobTitle, each);
    return wxString::Format("Quorvel cannot read %d backups of the job \"%s\", which are listed among its "
                            "backups as Unreadable: %s.",
                            static_cast<int>(unreadable.size()), jobTitle, each);
}

void TellUnreadableBackups(const wxString& jobTitle, const UnreadableBackupList& unreadable)
{
    const wxString text = UnreadableBackupsText(jobTitle, unreadable);
    if (text.empty())
        return;
    // Clone gives the lambda a deep copy, so the GUI thread shares no buffer with this thread's
    // string.
    RunOnGuiThread([text = text.Clone()] { Manager::Instance()->GetLogger()->AddNotificationWithBalloon(text); });
}
