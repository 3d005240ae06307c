// The desktop session's autostart entry for Quorvel, written into the test's
// own home.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filefn.h>

#include "platform/ExactFileNames.h"
#include "platform/Folders.h"
#include "platform/ProgramFolder.h"
#include "platform/SessionAutostart.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"

namespace {

// Reads an Exec value back by the desktop entry rules: first the string
// escapes of a desktop file, then the arguments with their quoting (inside
// double quotes, each of " ` $ \ takes a backslash before it), then "%%".
// Returns the arguments; a value that breaks the rules gives none.
std::vector<std::string> ExecArguments(const std::string& value)
{
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            unescaped += value[i];
            continue;
        }
        if (++i == value.size())
            return {};
        const char next = value[i];
        unescaped += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next == 's' ? ' ' : next;
    }
    std::vector<std::string> arguments;
    size_t i = 0;
    while (i < unescaped.size()) {
        if (unescaped[i] == ' ') {
            ++i;
            continue;
        }
        std::string argument;
        if (unescaped[i] == '"') {
            for (++i; i < unescaped.size() && unescaped[i] != '"'; ++i) {
                if (unescaped[i] == '`' || unescaped[i] == '$')
                    return {};
                if (unescaped[i] == '\\') {
                    const char next = i + 1 < unescaped.size() ? unescaped[i + 1] : '\0';
                    if (next != '"' && next != '`' && next != '$' && next != '\\')
                        return {};
                    ++i;
                }
                argument += unescaped[i];
            }
            if (i == unescaped.size())
                return {};
            ++i;
        } else {
            for (; i < unescaped.size() && unescaped[i] != ' '; ++i) {
                if (std::string("\"'\\><~|&;$*?#()`\t\n").find(unescaped[i]) != std::string::npos)
                    return {};
                argument += unescaped[i];
            }
        }
        std::string literal;
        for (size_t c = 0; c < argument.size(); ++c) {
            if (argument[c] == '%') {
                if (c + 1 == argument.size() || argument[c + 1] != '%')
                    return {};
                ++c;
            }
            literal += argument[c];
        }
        arguments.push_back(literal);
    }
    return arguments;
}

// The value of `key` in the entry's text; empty when it has none.
std::string Value(const std::string& entry, const std::string& key)
{
    const std::string start = "\n" + key + "=";
    const size_t at = ("\n" + entry).find(start);
    if (at == std::string::npos)
        return std::string();
    const size_t begin = at + start.size() - 1;
    return entry.substr(begin, entry.find('\n', begin) - begin);
}

wxString FromEnvironment(const char* variable)
{
    return wxString::FromUTF8(std::getenv(variable));
}

// The test's own home and configuration folder (TempDirTest).
class SessionAutostartTest : public quorvel::test::TempDirTest {
protected:
    static wxString AutostartFolder() { return FromEnvironment("XDG_CONFIG_HOME") + "/autostart"; }
    static wxString EntryPath() { return AutostartFolder() + "/quorvel.desktop"; }
};

}  // namespace

TEST_F(SessionAutostartTest, TheEntryLiesInTheUsersConfigurationFolder)
{
    EXPECT_EQ(platform::SessionAutostartEntryPath(), EntryPath());
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    for (const char* unusable : {"", "relative/config"}) {
        ::setenv("XDG_CONFIG_HOME", unusable, 1);
        EXPECT_EQ(platform::SessionAutostartEntryPath(), FromEnvironment("HOME") + "/.config/autostart/quorvel.desktop")
            << "\"" << unusable << "\"";
    }
    ::setenv("XDG_CONFIG_HOME", PathOf("elsewhere").fn_str(), 1);
    EXPECT_EQ(platform::SessionAutostartEntryPath(), PathOf("elsewhere/autostart/quorvel.desktop"));
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

TEST_F(SessionAutostartTest, TheEntryStartsExactlyTheGivenExecutableMinimizedWhateverItsPathHolds)
{
    const std::vector<std::string> executables = {
        "/usr/bin/quorvel",
        "/home/u/My Programs/quorvel",
        "/home/u/the \"best\" tools/quorvel",
        "/opt/it's/quorvel",
        "/opt/back\\slash/$HOME/`id`/100%/quorvel",
        "/opt/tab\there/line\nbreak/quorvel",
        "/opt/Ünïcödé programs/quorvel",
    };
    for (const std::string& executable : executables) {
        wxString error;
        ASSERT_TRUE(platform::WriteSessionAutostartEntry(wxString::FromUTF8(executable), error)) << error;
        const std::string entry = quorvel::test::ReadBytes(EntryPath());
        EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u) << entry;
        EXPECT_EQ(Value(entry, "Type"), "Application");
        EXPECT_EQ(Value(entry, "Name"), "Quorvel");
        EXPECT_EQ(ExecArguments(Value(entry, "Exec")), (std::vector<std::string>{executable, "/minimize"}))
            << Value(entry, "Exec");
        EXPECT_EQ(Value(entry, "Exec").find('\n'), std::string::npos);
        EXPECT_EQ(Value(entry, "X-Quorvel-Installed"), "true") << "the key that marks the program's own entry";
    }
    // Each write replaced the entry whole; nothing else is left beside it.
    wxArrayString files;
    wxDir::GetAllFiles(AutostartFolder(), &files);
    EXPECT_EQ(files.size(), 1u);
}

TEST_F(SessionAutostartTest, TurningItOnNamesThisProgramAndOffRemovesTheEntryEvenWhenItIsAlreadyGone)
{
    wxString error;
    ASSERT_TRUE(platform::SetSessionAutostart(true, error)) << error;
    const std::string entry = quorvel::test::ReadBytes(EntryPath());
    const std::vector<std::string> arguments = ExecArguments(Value(entry, "Exec"));
    ASSERT_EQ(arguments.size(), 2u) << entry;
    EXPECT_EQ(arguments[0], platform::ProgramPath().utf8_string());
    EXPECT_EQ(arguments[1], "/minimize");
    EXPECT_TRUE(wxIsAbsolutePath(wxString::FromUTF8(arguments[0])));

    ASSERT_TRUE(platform::SetSessionAutostart(false, error)) << error;
    EXPECT_FALSE(wxFileExists(EntryPath()));
    EXPECT_TRUE(platform::SetSessionAutostart(false, error)) << error;
}

TEST_F(SessionAutostartTest, AnEntryThatCannotBeWrittenOrRemovedIsAFailureWithItsReason)
{
    wxString error;
    EXPECT_FALSE(platform::WriteSessionAutostartEntry("quorvel", error)) << "not a full path";
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(wxFileExists(EntryPath()));

    // The autostart folder's place is taken by a file.
    quorvel::test::WriteBytes(AutostartFolder(), "not a folder");
    error.clear();
    EXPECT_FALSE(platform::WriteSessionAutostartEntry("/usr/bin/quorvel", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(quorvel::test::ReadBytes(AutostartFolder()), "not a folder");
}

TEST_F(SessionAutostartTest, AnEntryInAFolderTheUserCannotChangeIsLeftAsItWasAndTheFailureReported)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    wxString error;
    ASSERT_TRUE(platform::WriteSessionAutostartEntry("/usr/bin/quorvel", error)) << error;
    const std::string before = quorvel::test::ReadBytes(EntryPath());
    const wxString folder = AutostartFolder();
    ::chmod(folder.fn_str(), 0500);
    const bool removed = platform::RemoveSessionAutostartEntry("/usr/bin/quorvel", error);
    const bool rewritten = platform::WriteSessionAutostartEntry("/opt/other/quorvel", error);
    ::chmod(folder.fn_str(), 0700);
    EXPECT_FALSE(removed);
    EXPECT_FALSE(rewritten);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(quorvel::test::ReadBytes(EntryPath()), before);
}

// Clearing the box removes the entry only while it holds what the program
// wrote there: the user's own entry, or one changed since, is left and
// named, and the box counts as cleared.
TEST_F(SessionAutostartTest, OnlyTheEntryThisProgramWroteIsRemovedAndAnyOtherIsLeftAndNamed)
{
    const std::string written = platform::SessionAutostartEntry(platform::ProgramPath()).utf8_string();
    std::string otherArguments = written;
    otherArguments.replace(otherArguments.find(" /minimize\n"), 10, " --my-option");
    std::string unquoted = written;
    unquoted.erase(unquoted.find("Exec=\"") + 5, 1);
    unquoted.erase(unquoted.find("\" /minimize"), 1);
    const std::string linked = PathOf("linked.desktop").utf8_string();
    quorvel::test::WriteBytes(wxString::FromUTF8(linked), written);
    const struct {
        const char* what;
        std::string content;
        bool asLink;
    } others[] = {
        {"the user's own entry with other arguments", otherArguments, false},
        {"an entry for a program named without its folder", platform::SessionAutostartEntry("quorvel").utf8_string(),
         false},
        {"the user's own entry with the program's key",
         "[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/bin/mine\nX-Quorvel-Installed=true\n", false},
        {"the program's entry with its program unquoted", unquoted, false},
        {"the program's entry with a line added", written + "X-Mine=true\n", false},
        {"the program's entry cut short", written.substr(0, written.size() - 1), false},
        {"a link to what the program writes", linked, true},
    };
    const std::string path = EntryPath().utf8_string();
    for (const auto& each : others) {
        SCOPED_TRACE(each.what);
        ::unlink(path.c_str());
        if (each.asLink) {
            ASSERT_TRUE(platform::MakeFolders(AutostartFolder()));
            ASSERT_EQ(::symlink(each.content.c_str(), path.c_str()), 0);
        } else {
            quorvel::test::WriteBytes(EntryPath(), each.content);
        }
        wxString error;
        EXPECT_TRUE(platform::SetSessionAutostart(false, error));
        EXPECT_EQ(error, "The autostart entry " + EntryPath() +
                             " does not hold what Quorvel wrote there and is left in place.");
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_EQ(S_ISLNK(info.st_mode), each.asLink);
        EXPECT_EQ(quorvel::test::ReadBytes(EntryPath()), each.asLink ? written : each.content);
    }

    ::unlink(path.c_str());
    wxString error;
    ASSERT_TRUE(platform::SetSessionAutostart(true, error)) << error;
    ASSERT_TRUE(platform::SetSessionAutostart(false, error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_FALSE(wxFileExists(EntryPath()));
    EXPECT_EQ(quorvel::test::ReadBytes(wxString::FromUTF8(linked)), written) << "a link's target is never touched";
}

// The entry written before entries carried the program's key, for
// `executable`.
std::string EntryWithoutKey(const wxString& executable)
{
    return "[Desktop Entry]\nType=Application\nName=Quorvel\nComment=Starts Quorvel, minimized, with the desktop "
           "session\nExec=" +
           platform::DesktopExecArgument(executable).utf8_string() +
           " /minimize\nIcon=quorvel\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}

// Another copy of the program (run from its build folder, installed
// elsewhere, moved by an upgrade) wrote the entry: clearing the box removes
// it all the same. An entry from before the key is removed only when it
// names this copy.
TEST_F(SessionAutostartTest, ClearingTheBoxRemovesTheEntryAnyCopyOfTheProgramWrote)
{
    const std::vector<std::string> otherCopies = {
        "/opt/other/quorvel",
        "/home/u/src/quorvel/build/quorvel",
        "/home/u/the \"best\" tools/quorvel",
        "/opt/back\\slash/$HOME/`id`/100%/quorvel",
        "/opt/tab\there/line\nbreak/quorvel",
        "/opt/Ünïcödé programs/quorvel",
    };
    for (const std::string& executable : otherCopies) {
        SCOPED_TRACE(executable);
        wxString error;
        ASSERT_TRUE(platform::WriteSessionAutostartEntry(wxString::FromUTF8(executable), error)) << error;
        EXPECT_TRUE(platform::SetSessionAutostart(false, error));
        EXPECT_EQ(error, "");
        EXPECT_FALSE(wxFileExists(EntryPath()));
    }

    quorvel::test::WriteBytes(EntryPath(), EntryWithoutKey(platform::ProgramPath()));
    wxString error;
    EXPECT_TRUE(platform::SetSessionAutostart(false, error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(wxFileExists(EntryPath())) << "this copy's entry from before the key";

    const std::string earlierOfAnother = EntryWithoutKey("/opt/other/quorvel");
    quorvel::test::WriteBytes(EntryPath(), earlierOfAnother);
    EXPECT_TRUE(platform::SetSessionAutostart(false, error));
    EXPECT_EQ(error, "The autostart entry " + EntryPath() +
                         " does not hold what Quorvel wrote there and is left in place.");
    EXPECT_EQ(quorvel::test::ReadBytes(EntryPath()), earlierOfAnother);
}

namespace {

// The time the entry at `path` was last written, and the file it is.
struct Written {
    ino_t inode;
    time_t seconds;
    long nanoseconds;
    bool operator==(const Written& other) const
    {
        return inode == other.inode && seconds == other.seconds && nanoseconds == other.nanoseconds;
    }
};

Written WrittenAt(const wxString& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.fn_str(), &info), 0);
    return {info.st_ino, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

// Sets the entry's time back, so that a write would show.
void MakeOld(const wxString& path)
{
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.fn_str(), old, AT_SYMLINK_NOFOLLOW), 0);
}

// A runnable program file at `path`.
void MakeProgram(const wxString& path)
{
    quorvel::test::WriteBytes(path, "#!/bin/sh\n");
    ASSERT_EQ(::chmod(path.fn_str(), 0755), 0);
}

// The entry as the program wrote it with one line replaced by another of
// the same length or longer.
std::string WithLineReplaced(const std::string& entry, const std::string& line, const std::string& by)
{
    std::string changed = entry;
    const size_t at = changed.find(line);
    EXPECT_NE(at, std::string::npos) << line;
    changed.replace(at, line.size(), by);
    return changed;
}

}  // namespace

// Ticking the box, as clearing it, leaves an entry that is not as a copy of
// the program wrote it (the user's own, or the program's with a line the
// user added or changed) where it is, names it, and does not count as
// turned on; clearing the box then leaves it too.
TEST_F(SessionAutostartTest, TickingOrClearingTheBoxLeavesTheUsersEntryInPlaceAndNamesIt)
{
    const std::string written = platform::SessionAutostartEntry(platform::ProgramPath()).utf8_string();
    const struct {
        const char* what;
        std::string content;
    } entries[] = {
        {"the program's entry with a delay the user added", written + "X-GNOME-Autostart-Delay=60\n"},
        {"the program's entry with a name of the user's", WithLineReplaced(written, "Name=Quorvel", "Name=My backups")},
        // A word of the same length after the program's path.
        {"the program's entry with its icon changed", WithLineReplaced(written, "Icon=quorvel", "Icon=quorvex")},
        {"the user's own entry", "[Desktop Entry]\nType=Application\nName=Backups\nExec=quorvel /minimize\n"},
    };
    for (const auto& each : entries) {
        SCOPED_TRACE(each.what);
        quorvel::test::WriteBytes(EntryPath(), each.content);
        const wxString named =
            "The autostart entry " + EntryPath() + " does not hold what Quorvel wrote there and is left in place.";
        wxString error;
        EXPECT_FALSE(platform::SetSessionAutostart(true, error)) << "what the box turns on is not in place";
        EXPECT_EQ(error, named);
        EXPECT_EQ(quorvel::test::ReadBytes(EntryPath()), each.content);
        error.clear();
        EXPECT_TRUE(platform::SetSessionAutostart(false, error));
        EXPECT_EQ(error, named);
        EXPECT_EQ(quorvel::test::ReadBytes(EntryPath()), each.content);
    }
}

// The entry exactly as this copy wrote it is left untouched by a tick
// (every Save with the box ticked); one that another copy wrote is the
// program's own and is rewritten for this copy, as is this copy's entry
// from before the key.
TEST_F(SessionAutostartTest, TickingWithTheProgramsOwnEntryRewritesItOnlyForAnotherCopy)
{
    wxString error;
    ASSERT_TRUE(platform::SetSessionAutostart(true, error)) << error;
    const std::string written = quorvel::test::ReadBytes(EntryPath());
    MakeOld(EntryPath());
    const Written before = WrittenAt(EntryPath());
    EXPECT_TRUE(platform::SetSessionAutostart(true, error)) << error;
    EXPECT_TRUE(WrittenAt(EntryPath()) == before) << "nothing changed";

    for (const std::string& earlier : {platform::SessionAutostartEntry("/opt/other/quorvel").utf8_string(),
                                       EntryWithoutKey(platform::ProgramPath())}) {
        SCOPED_TRACE(earlier);
        quorvel::test::WriteBytes(EntryPath(), earlier);
        error.clear();
        EXPECT_TRUE(platform::SetSessionAutostart(true, error)) << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(quorvel::test::ReadBytes(EntryPath()), written);
    }
}

// After the program was moved: the entry a copy of the program wrote for a
// program that can no longer be run is rewritten for this copy; an entry
// of another copy that is still there, the user's own, one changed since
// and one from before the key are left as they are.
TEST_F(SessionAutostartTest, AfterAMoveOnlyTheProgramsOwnEntryForAProgramNoLongerThereIsRewritten)
{
    const wxString executable = PathOf("new place/quorvel");
    MakeProgram(executable);
    const wxString stillThere = PathOf("other copy/quorvel");
    MakeProgram(stillThere);
    const wxString notRunnable = PathOf("not runnable/quorvel");
    quorvel::test::WriteBytes(notRunnable, "#!/bin/sh\n");
    const std::string gone = platform::SessionAutostartEntry(PathOf("old place/quorvel")).utf8_string();
    const std::string renewed = platform::SessionAutostartEntry(executable).utf8_string();
    const struct {
        const char* what;
        std::string content;
        bool rewritten;
    } entries[] = {
        {"a copy moved away", gone, true},
        {"a copy that cannot be run", platform::SessionAutostartEntry(notRunnable).utf8_string(), true},
        {"a copy still in place", platform::SessionAutostartEntry(stillThere).utf8_string(), false},
        {"this copy", renewed, false},
        {"a copy moved away, with a line the user added", gone + "X-GNOME-Autostart-Delay=60\n", false},
        {"a copy moved away, with its icon changed", WithLineReplaced(gone, "Icon=quorvel", "Icon=quorvex"), false},
        {"a copy moved away, written before the key", EntryWithoutKey(PathOf("old place/quorvel")), false},
        {"the user's own", "[Desktop Entry]\nType=Application\nName=Mine\nExec=/gone/mine\n", false},
    };
    for (const auto& each : entries) {
        SCOPED_TRACE(each.what);
        quorvel::test::WriteBytes(EntryPath(), each.content);
        MakeOld(EntryPath());
        const Written before = WrittenAt(EntryPath());
        wxString error;
        EXPECT_TRUE(platform::RenewMovedSessionAutostartEntry(executable, error)) << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(quorvel::test::ReadBytes(EntryPath()), each.rewritten ? renewed : each.content);
        if (!each.rewritten) {
            EXPECT_TRUE(WrittenAt(EntryPath()) == before) << "left untouched";
        }
    }
    ::unlink(EntryPath().fn_str());
    wxString error;
    EXPECT_TRUE(platform::RenewMovedSessionAutostartEntry(executable, error)) << "no entry, nothing to do";
    EXPECT_FALSE(wxFileExists(EntryPath()));
}

TEST_F(SessionAutostartTest, AnEntryAfterAMoveThatCannotBeRewrittenIsAFailureWithItsReason)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const std::string gone = platform::SessionAutostartEntry(PathOf("old place/quorvel")).utf8_string();
    quorvel::test::WriteBytes(EntryPath(), gone);
    ::chmod(AutostartFolder().fn_str(), 0500);
    wxString error;
    const bool renewed = platform::RenewMovedSessionAutostartEntry(PathOf("new place/quorvel"), error);
    ::chmod(AutostartFolder().fn_str(), 0700);
    EXPECT_FALSE(renewed);
    EXPECT_TRUE(error.Contains(EntryPath())) << error;
    EXPECT_EQ(quorvel::test::ReadBytes(EntryPath()), gone);
}

// An entry is UTF-8 text: a program path with bytes that are no UTF-8
// cannot be named in it, so that an entry for it would start nothing. It
// is refused, naming the path, and nothing is written; after a move there,
// an entry for a copy still in place is left without a word.
TEST_F(SessionAutostartTest, AProgramPathThatIsNotUtf8IsRefusedAndNoEntryWritten)
{
    const wxString executable = platform::NameOfBytes(PathOf("caf").utf8_string() + "\xE9/quorvel");
    const wxString refused =
        "the program's path " + executable + " is not UTF-8 text, which an autostart entry cannot name";
    wxString error;
    EXPECT_FALSE(platform::WriteSessionAutostartEntry(executable, error));
    EXPECT_EQ(error, refused);
    EXPECT_FALSE(wxFileExists(EntryPath()));

    const std::string gone = platform::SessionAutostartEntry(PathOf("old place/quorvel")).utf8_string();
    quorvel::test::WriteBytes(EntryPath(), gone);
    error.clear();
    EXPECT_FALSE(platform::RenewMovedSessionAutostartEntry(executable, error));
    EXPECT_EQ(error, refused);
    EXPECT_EQ(quorvel::test::ReadBytes(EntryPath()), gone);

    const std::string stillThere = platform::SessionAutostartEntry(platform::ProgramPath()).utf8_string();
    quorvel::test::WriteBytes(EntryPath(), stillThere);
    error.clear();
    EXPECT_TRUE(platform::RenewMovedSessionAutostartEntry(executable, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(quorvel::test::ReadBytes(EntryPath()), stillThere);
}
