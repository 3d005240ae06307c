// The file manager's actions and the request client they run: installed
// into a test home, run as the file manager runs them, and removed again.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "core/ui/SettingsModel.h"
#include "core/Paths.h"
#include "engine/BackupEngine.h"
#include "platform/CommandListener.h"
#include "platform/ExactFileNames.h"
#include "platform/FileManagerIntegration.h"
#include "platform/Folders.h"
#include "platform/SessionAutostart.h"
#include "support/ChildProcess.h"
#include "support/EventLoop.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"

extern char** environ;

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;

// Starts the program in `folder` with this process's environment, its
// error output into the file `errors` when one is named; -1 when it did not
// start.
pid_t StartIn(const std::vector<std::string>& arguments, const std::string& folder, const std::string& errors = {})
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (!errors.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int started = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? child : -1;
}

// Waits for the program; its exit status, or -1 when it did not end
// normally or in time.
int WaitForEnd(pid_t child)
{
    return ExitCodeOf(WaitForChild(child, EventWaitLimit()));
}

// Runs the program in `folder` and waits for it; its exit status, or -1 when
// it did not start or end normally.
int RunToEnd(const std::vector<std::string>& arguments, const std::string& folder, const std::string& errors = {})
{
    return WaitForEnd(StartIn(arguments, folder, errors));
}

// A program that writes its arguments, each followed by '|', as one line of
// the file named by RECORD, after the folder it works in when `withFolder`
// is set; the line appears whole.
std::string MakeRecorder(const std::string& path, bool withFolder = false)
{
    WriteBytes(wxString::FromUTF8(path),
               std::string("#!/bin/sh\n") + (withFolder ? "set -- \"$(pwd -P)\" \"$@\"\n" : "") +
                   "printf '%s|' \"$@\" > \"$RECORD.$$\"\n"
                   "echo >> \"$RECORD.$$\"\n"
                   "cat \"$RECORD.$$\" >> \"$RECORD\" && rm \"$RECORD.$$\"\n");
    EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
    return path;
}

// The file's content, empty when there is no file.
std::string ContentOf(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// Every entry below `root`: its type and mode, and a file's content.
std::map<std::string, std::string> TreeOf(const std::string& root)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        std::string state = std::to_string(info.st_mode);
        if (entry.is_regular_file())
            state += ":" + ReadBytes(wxString::FromUTF8(entry.path().string()));
        tree[entry.path().string()] = state;
    }
    return tree;
}

class FileManagerActionsTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        dataHome = std::getenv("XDG_DATA_HOME");
        record = PathOf("record").utf8_string();
        ::setenv("RECORD", record.c_str(), 1);
        // The program's own folder is there whenever it runs.
        AppDataFolder();
    }

    platform::FileManagerActionsSource Source(const std::string& client) const
    {
        return {QUORVEL_FILEMANAGER_TEMPLATES, wxString::FromUTF8(client)};
    }
    std::string Installed(const std::string& relative) const { return dataHome + "/" + relative; }

    std::string dataHome;
    std::string record;
};

TEST_F(FileManagerActionsTest, TheNautilusScriptsSendEachSelectedPathAndRemovalLeavesTheHomeAsItWas)
{
    // A script of the user's own, in a folder that was there before.
    WriteBytes(wxString::FromUTF8(Installed("nautilus/scripts/Mine")), "#!/bin/sh\n");
    const auto before = TreeOf(dataHome);
    const std::string client = MakeRecorder(PathOf("my tools/it's $HOME \"q\"/client").utf8_string());

    EXPECT_FALSE(platform::FileManagerActionsInstalled());
    wxString error;
    ASSERT_TRUE(platform::InstallFileManagerActions(Source(client), error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_TRUE(platform::FileManagerActionsInstalled());

    const std::string createJob = Installed("nautilus/scripts/Create Quorvel Backup Job");
    const std::string viewSnapshots = Installed("nautilus/scripts/View Quorvel Snapshots");
    // The scripts hand the client the selection's URIs as Nautilus lists
    // them, a line each, and leave the names it passes as arguments.
    const std::string uris = "file:///home/u/new%0Aline\nfile:///home/u/My%20Folder\n";
    ::setenv("NAUTILUS_SCRIPT_SELECTED_URIS", uris.c_str(), 1);
    ASSERT_EQ(RunToEnd({createJob, "new\nline", "My Folder"}, "/"), 0);
    ::setenv("NAUTILUS_SCRIPT_SELECTED_URIS", "file:///home/u/it's%20%22x%22\n", 1);
    ASSERT_EQ(RunToEnd({viewSnapshots, "it's \"x\""}, "/"), 0);
    // Without the list, an empty one.
    ::unsetenv("NAUTILUS_SCRIPT_SELECTED_URIS");
    ASSERT_EQ(RunToEnd({viewSnapshots}, "/"), 0);
    EXPECT_EQ(ContentOf(record), "/createbackupjob|--uris|" + uris +
                                     "|\n/viewsnapshots|--uris|file:///home/u/it's%20%22x%22\n|\n"
                                     "/viewsnapshots|--uris||\n");

    ASSERT_TRUE(platform::RemoveFileManagerActions(Source(client), error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_FALSE(platform::FileManagerActionsInstalled());
    EXPECT_EQ(TreeOf(dataHome), before);
}

TEST(FileManagerActionQuotingTest, EachFormatGetsTheArgumentBackWhole)
{
    const struct {
        const char* argument;
        const char* shell;
        const char* desktopEntry;
    } cases[] = {
        {"/usr/bin/quorvel-request", "'/usr/bin/quorvel-request'", "\"/usr/bin/quorvel-request\""},
        {"/a b/it's", "'/a b/it'\\''s'", "\"/a b/it's\""},
        // In a desktop entry " ` $ \ are escaped, % is doubled, and every
        // backslash escaped again as the file format asks.
        {"/q\"`$x\\100%", "'/q\"`$x\\100%'", "\"/q\\\\\"\\\\`\\\\$x\\\\\\\\100%%\""},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.argument);
        EXPECT_EQ(platform::ShellQuoted(each.argument), each.shell);
        EXPECT_EQ(platform::DesktopExecArgument(each.argument), each.desktopEntry);
    }
}

TEST_F(FileManagerActionsTest, TheDolphinAndNemoActionsNameTheClientQuotedForTheirFormats)
{
    const std::string client = MakeRecorder(PathOf("my tools/it's $HOME \"q\"/client").utf8_string());
    const std::string folder = Root().utf8_string() + "my tools/";
    wxString error;
    ASSERT_TRUE(platform::InstallFileManagerActions(Source(client), error)) << error;

    const std::string dolphinPath = Installed("kio/servicemenus/quorvel-createbackupjob.desktop");
    const std::string dolphin = ReadBytes(wxString::FromUTF8(dolphinPath));
    EXPECT_NE(dolphin.find("\nExec=\"" + folder + "it's \\\\$HOME \\\\\"q\\\\\"/client\" /createbackupjob %f\n"),
              std::string::npos)
        << dolphin;
    EXPECT_NE(dolphin.find("\nMimeType=inode/directory;\n"), std::string::npos);
    EXPECT_EQ(dolphin.rfind("[Desktop Entry]\nType=Service\nName=Create Quorvel Backup Job\n", 0), 0u)
        << "the entry has its name";
    EXPECT_EQ(dolphin.find("Type=Application"), std::string::npos) << "never a folder's program";
    struct stat info {};
    ASSERT_EQ(::stat(dolphinPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u) << "Dolphin reads only executable service menus of a user";

    // Nemo splits its command as a shell would, without running one: single
    // quotes, and the backslash escaped for the file format.
    const std::string nemo = ReadBytes(wxString::FromUTF8(Installed("nemo/actions/quorvel-viewsnapshots.nemo_action")));
    EXPECT_NE(nemo.find("\nExec='" + folder + "it'\\\\''s $HOME \"q\"/client' /viewsnapshots %F\n"), std::string::npos)
        << nemo;
    EXPECT_NE(nemo.find("\nSelection=s\n"), std::string::npos);

    // Nemo reads "%%" as a percent sign: a client path holding % is written
    // so, and every file manager gets its actions.
    ASSERT_TRUE(platform::RemoveFileManagerActions(Source(client), error)) << error;
    const std::string percent = MakeRecorder(PathOf("100%/client").utf8_string());
    EXPECT_TRUE(platform::InstallFileManagerActions(Source(percent), error));
    EXPECT_EQ(error, "");
    const std::string nemoPercent =
        ReadBytes(wxString::FromUTF8(Installed("nemo/actions/quorvel-createbackupjob.nemo_action")));
    EXPECT_NE(nemoPercent.find("\nExec='" + Root().utf8_string() + "100%%/client' /createbackupjob %F\n"),
              std::string::npos)
        << nemoPercent;
    EXPECT_TRUE(fs::exists(Installed("nautilus/scripts/View Quorvel Snapshots")));
    EXPECT_TRUE(fs::exists(Installed("kio/servicemenus/quorvel-viewsnapshots.desktop")));
    ASSERT_TRUE(platform::RemoveFileManagerActions(Source(percent), error)) << error;
    EXPECT_FALSE(fs::exists(Installed("nautilus")) || fs::exists(Installed("kio")) || fs::exists(Installed("nemo")));

    // A control character leaves out every file manager, and says so.
    const std::string tab = MakeRecorder(PathOf("tab\there/client").utf8_string());
    EXPECT_FALSE(platform::InstallFileManagerActions(Source(tab), error));
    for (const char* fileManager : {"Nautilus", "Dolphin", "Nemo"}) {
        EXPECT_TRUE(error.Contains(wxString("The actions for ") + fileManager +
                                   " were left out: The request program's path holds a control character, which "
                                   "no file manager action can run: " +
                                   Root() + "tab?here/client"))
            << error;
    }
}

// The actions are UTF-8 text: a client path with bytes that are no UTF-8
// cannot be named in them, so that an action for it would run nothing. It
// leaves out every file manager, naming the path, and nothing is written.
TEST_F(FileManagerActionsTest, AClientPathThatIsNotUtf8LeavesOutEveryFileManager)
{
    const auto before = TreeOf(dataHome);
    const std::string folder = PathOf("caf").utf8_string() + "\xE9";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string bytes = folder + "/client";
    std::ofstream(bytes) << "#!/bin/sh\n";
    ASSERT_EQ(::chmod(bytes.c_str(), 0755), 0);
    const wxString client = platform::NameOfBytes(bytes);
    wxString error;
    EXPECT_FALSE(platform::InstallFileManagerActions({QUORVEL_FILEMANAGER_TEMPLATES, client}, error));
    for (const char* fileManager : {"Nautilus", "Dolphin", "Nemo"}) {
        EXPECT_TRUE(error.Contains(wxString("The actions for ") + fileManager +
                                   " were left out: The request program's path is not UTF-8 text, which no file "
                                   "manager action can name: " + client))
            << error;
    }
    EXPECT_EQ(TreeOf(dataHome), before);
}

TEST_F(FileManagerActionsTest, AFileQuorvelDidNotWriteIsNeverWrittenOverNorRemovedAndLeavesOutOnlyItsFileManager)
{
    const std::string theirs = Installed("nemo/actions/quorvel-createbackupjob.nemo_action");
    WriteBytes(wxString::FromUTF8(theirs), "mine");
    const std::string client = MakeRecorder(PathOf("client").utf8_string());

    wxString error;
    EXPECT_TRUE(platform::InstallFileManagerActions(Source(client), error));
    EXPECT_EQ(error, "The actions for Nemo were left out: A file that Quorvel did not write is in the way of a file "
                     "manager action: " + wxString::FromUTF8(theirs));
    EXPECT_FALSE(fs::exists(Installed("nemo/actions/quorvel-viewsnapshots.nemo_action"))) << "Nemo's pair left out";
    EXPECT_TRUE(fs::exists(Installed("nautilus/scripts/Create Quorvel Backup Job")));
    EXPECT_TRUE(fs::exists(Installed("kio/servicemenus/quorvel-createbackupjob.desktop")));
    EXPECT_TRUE(platform::RemoveFileManagerActions(Source(client), error)) << error;
    EXPECT_EQ(ReadBytes(wxString::FromUTF8(theirs)), "mine");
    EXPECT_FALSE(fs::exists(Installed("nautilus")));
}

// Clearing the box removes a file only while it is what the installation
// wrote there: one the user changed since is left and named, and no longer
// counts as installed.
TEST_F(FileManagerActionsTest, RemovalTakesOnlyFilesThatAreStillTheProgramsOwnAndNamesTheOthers)
{
    const std::string client = MakeRecorder(PathOf("client").utf8_string());
    wxString error;
    ASSERT_TRUE(platform::InstallFileManagerActions(Source(client), error)) << error;
    const std::string changed = Installed("kio/servicemenus/quorvel-viewsnapshots.desktop");
    WriteBytes(wxString::FromUTF8(changed), ReadBytes(wxString::FromUTF8(changed)) + "# the user's line\n");
    const std::string replaced = Installed("nautilus/scripts/Create Quorvel Backup Job");
    ASSERT_EQ(::unlink(replaced.c_str()), 0);
    ASSERT_EQ(::symlink(client.c_str(), replaced.c_str()), 0);

    EXPECT_TRUE(platform::RemoveFileManagerActions(Source(client), error));
    EXPECT_EQ(error, "These files were changed since Quorvel installed them as file manager actions and are left in "
                     "place:\n" + wxString::FromUTF8(replaced) + "\n" + wxString::FromUTF8(changed));
    EXPECT_NE(ReadBytes(wxString::FromUTF8(changed)).find("# the user's line"), std::string::npos);
    EXPECT_EQ(fs::read_symlink(replaced), client);
    EXPECT_FALSE(fs::exists(Installed("nautilus/scripts/View Quorvel Snapshots")));
    EXPECT_FALSE(fs::exists(Installed("kio/servicemenus/quorvel-createbackupjob.desktop")));
    EXPECT_FALSE(fs::exists(Installed("nemo")));
    EXPECT_FALSE(platform::FileManagerActionsInstalled());

    // No longer the program's own, they are in the way of a new installation.
    EXPECT_TRUE(platform::InstallFileManagerActions(Source(client), error));
    EXPECT_TRUE(error.Contains("The actions for Nautilus were left out")) << error;
    EXPECT_TRUE(error.Contains("The actions for Dolphin were left out")) << error;
    EXPECT_TRUE(fs::exists(Installed("nemo/actions/quorvel-viewsnapshots.nemo_action")));
}

// A file manager whose folder cannot be made is left out alone; a list that
// cannot be written stops the installation, and every reason is told.
TEST_F(FileManagerActionsTest, WhatCannotBeMadeIsToldWithEverythingElseLeftOut)
{
    const std::string client = MakeRecorder(PathOf("client").utf8_string());
    WriteBytes(wxString::FromUTF8(Installed("nemo/actions/quorvel-viewsnapshots.nemo_action")), "the user's own");
    WriteBytes(wxString::FromUTF8(Installed("kio")), "a file where Dolphin's folder goes");
    wxString error;
    EXPECT_TRUE(platform::InstallFileManagerActions(Source(client), error));
    EXPECT_TRUE(error.StartsWith("The actions for Nemo were left out: ")) << error;
    EXPECT_TRUE(error.Contains("\nThe actions for Dolphin were left out: The folder " +
                               wxString::FromUTF8(Installed("kio/servicemenus")) + " could not be made: "))
        << error;
    EXPECT_TRUE(fs::exists(Installed("nautilus/scripts/View Quorvel Snapshots")));
    ASSERT_TRUE(platform::RemoveFileManagerActions(Source(client), error)) << error;
    EXPECT_FALSE(fs::exists(Installed("nautilus")));

    if (RanAsUnprivilegedUser())
        return;
    const std::string programFolder = AppDataFolder().utf8_string();
    ASSERT_EQ(::chmod(programFolder.c_str(), 0500), 0);
    EXPECT_FALSE(platform::InstallFileManagerActions(Source(client), error));
    ::chmod(programFolder.c_str(), 0700);
    EXPECT_TRUE(error.StartsWith("The actions for Nemo were left out: ")) << error;
    EXPECT_TRUE(error.AfterFirst('\n').Contains("FileManagerActions.txt")) << error;
    EXPECT_FALSE(fs::exists(Installed("nautilus")));
}

// Files that could not be removed and files changed since are both named.
TEST_F(FileManagerActionsTest, RemovalThatLeavesFilesAlsoNamesTheChangedOnes)
{
    if (RanAsUnprivilegedUser())
        return;
    const std::string client = MakeRecorder(PathOf("client").utf8_string());
    wxString error;
    ASSERT_TRUE(platform::InstallFileManagerActions(Source(client), error)) << error;
    const std::string changed = Installed("kio/servicemenus/quorvel-viewsnapshots.desktop");
    WriteBytes(wxString::FromUTF8(changed), "the user's own");
    const std::string scripts = Installed("nautilus/scripts");
    ASSERT_EQ(::chmod(scripts.c_str(), 0500), 0);
    EXPECT_FALSE(platform::RemoveFileManagerActions(Source(client), error));
    ::chmod(scripts.c_str(), 0700);
    EXPECT_EQ(error, "These file manager actions could not be removed:\n" + wxString::FromUTF8(scripts) +
                         "/Create Quorvel Backup Job\n" + wxString::FromUTF8(scripts) +
                         "/View Quorvel Snapshots\nThese files were changed since Quorvel installed them as file "
                         "manager actions and are left in place:\n" + wxString::FromUTF8(changed));
}

// What earlier versions installed, with their lists, is still removed: the
// places of their actions with the content each wrote there. A list can
// name other places (a data folder whose path held a line break split its
// lines); nothing there is touched.
TEST_F(FileManagerActionsTest, ActionsAndListsEarlierVersionsWroteAreRemoved)
{
    const std::string client = "/opt/quorvel/bin/quorvel-request";
    const std::string templates = QUORVEL_FILEMANAGER_TEMPLATES;
    const std::string shellQuoted = "'" + client + "'";
    const std::string execQuoted = "\"" + client + "\"";
    struct Action {
        const char* earlierTemplate;
        const char* installed;
        const std::string& quoted;
    };
    const std::vector<Action> nemo = {
        {"/earlier/nemo-createbackupjob.nemo_action", "nemo/actions/quorvel-createbackupjob.nemo_action", shellQuoted},
        {"/earlier/nemo-viewsnapshots.nemo_action", "nemo/actions/quorvel-viewsnapshots.nemo_action", shellQuoted},
    };
    const std::vector<Action> dolphin = {
        {"/earlier/dolphin-createbackupjob.desktop.2", "kio/servicemenus/quorvel-createbackupjob.desktop",
         execQuoted},
        {"/earlier/dolphin-viewsnapshots.desktop.2", "kio/servicemenus/quorvel-viewsnapshots.desktop", execQuoted},
    };
    const struct {
        const char* version;
        std::vector<Action> actions;
    } versions[] = {
        {"the first version",
         {{"/earlier/nautilus-createbackupjob.sh", "nautilus/scripts/Create Quorvel Backup Job", shellQuoted},
          {"/earlier/nautilus-viewsnapshots.sh", "nautilus/scripts/View Quorvel Snapshots", shellQuoted},
          {"/earlier/dolphin-createbackupjob.desktop", "kio/servicemenus/quorvel-createbackupjob.desktop", execQuoted},
          {"/earlier/dolphin-viewsnapshots.desktop", "kio/servicemenus/quorvel-viewsnapshots.desktop", execQuoted},
          nemo[0], nemo[1]}},
        {"the second version, whose scripts took the names as arguments",
         {{"/earlier/nautilus-createbackupjob.sh.2", "nautilus/scripts/Create Quorvel Backup Job", shellQuoted},
          {"/earlier/nautilus-viewsnapshots.sh.2", "nautilus/scripts/View Quorvel Snapshots", shellQuoted},
          dolphin[0], dolphin[1], nemo[0], nemo[1]}},
        {"the third version, whose actions carried no key of the program's own",
         {{"/earlier/nautilus-createbackupjob.sh.3", "nautilus/scripts/Create Quorvel Backup Job", shellQuoted},
          {"/earlier/nautilus-viewsnapshots.sh.3", "nautilus/scripts/View Quorvel Snapshots", shellQuoted},
          dolphin[0], dolphin[1], nemo[0], nemo[1]}},
    };
    for (const auto& version : versions) {
        SCOPED_TRACE(version.version);
        std::string list = "folder\t" + Installed("nautilus") + "\nfolder\t" + Installed("nautilus/scripts") + "\n";
        for (const Action& each : version.actions) {
            std::string content = ReadBytes(wxString::FromUTF8(templates + each.earlierTemplate));
            const size_t at = content.find("@QUORVEL_REQUEST@");
            ASSERT_NE(at, std::string::npos) << each.earlierTemplate;
            content.replace(at, std::strlen("@QUORVEL_REQUEST@"), each.quoted);
            WriteBytes(wxString::FromUTF8(Installed(each.installed)), content);
            list += "file\t" + Installed(each.installed) + "\n";
        }
        // A file elsewhere that holds what an action holds.
        const std::string outside = PathOf("outside/Create Quorvel Backup Job").utf8_string();
        WriteBytes(wxString::FromUTF8(outside), ReadBytes(wxString::FromUTF8(Installed(version.actions[0].installed))));
        const std::string emptyOutside = PathOf("empty outside").utf8_string();
        fs::create_directories(emptyOutside);
        list += "file\t" + outside + "\nfolder\t" + emptyOutside + "\n";
        WriteBytes(AppDataFolder() + "FileManagerActions.txt", list);

        wxString error;
        EXPECT_TRUE(
            platform::RemoveFileManagerActions({wxString::FromUTF8(templates), wxString::FromUTF8(client)}, error))
            << error;
        EXPECT_EQ(error, "");
        EXPECT_FALSE(fs::exists(Installed("nautilus"))) << "the folders the installation made go when empty";
        for (const Action& each : version.actions)
            EXPECT_FALSE(fs::exists(Installed(each.installed))) << each.installed;
        EXPECT_TRUE(fs::exists(outside));
        EXPECT_TRUE(fs::exists(emptyOutside));
        EXPECT_FALSE(fs::exists(AppDataFolder().utf8_string() + "FileManagerActions.txt"));
    }
}

// The actions another copy of the program installed (one run from its build
// folder, one installed elsewhere, one an upgrade moved) carry the program's
// key: this copy writes over them and removes them as its own. A file
// changed since is still left and named, and what an earlier version wrote
// without the key counts only for this copy's client.
TEST_F(FileManagerActionsTest, ActionsAnyCopyOfTheProgramInstalledAreReplacedAndRemovedByAnother)
{
    const std::string built = MakeRecorder(PathOf("src/build/quorvel-request").utf8_string());
    const std::string installed = MakeRecorder(PathOf("it's 100% $HOME \"q\"\\/bin/quorvel-request").utf8_string());
    const std::string script = Installed("nautilus/scripts/Create Quorvel Backup Job");
    const std::string nemo = Installed("nemo/actions/quorvel-viewsnapshots.nemo_action");
    wxString error;
    ASSERT_TRUE(platform::InstallFileManagerActions(Source(built), error)) << error;

    ASSERT_TRUE(platform::InstallFileManagerActions(Source(installed), error)) << error;
    EXPECT_EQ(error, "") << "nothing of the other copy is in the way";
    EXPECT_NE(ContentOf(script).find(platform::ShellQuoted(wxString::FromUTF8(installed)).utf8_string()),
              std::string::npos)
        << ContentOf(script);
    ASSERT_TRUE(platform::RemoveFileManagerActions(Source(built), error)) << error;
    EXPECT_EQ(error, "");
    for (const char* folder : {"nautilus", "kio", "nemo"})
        EXPECT_FALSE(fs::exists(Installed(folder))) << folder;
    EXPECT_FALSE(fs::exists(AppDataFolder().utf8_string() + "FileManagerActions.txt"));

    // Changed since: a line added, or the client's path written unquoted.
    ASSERT_TRUE(platform::InstallFileManagerActions(Source(built), error)) << error;
    WriteBytes(wxString::FromUTF8(nemo), ContentOf(nemo) + "Separator=true\n");
    std::string unquoted = ContentOf(script);
    const std::string quoted = platform::ShellQuoted(wxString::FromUTF8(built)).utf8_string();
    unquoted.replace(unquoted.find(quoted), quoted.size(), built);
    WriteBytes(wxString::FromUTF8(script), unquoted);
    EXPECT_TRUE(platform::RemoveFileManagerActions(Source(installed), error));
    EXPECT_EQ(error, "These files were changed since Quorvel installed them as file manager actions and are left in "
                     "place:\n" + wxString::FromUTF8(script) + "\n" + wxString::FromUTF8(nemo));
    EXPECT_EQ(ContentOf(script), unquoted);
    EXPECT_TRUE(fs::exists(nemo));
    EXPECT_FALSE(fs::exists(Installed("kio")));
    ::unlink(script.c_str());
    ::unlink(nemo.c_str());

    // What the version before the key wrote for the other copy's client.
    std::string earlier = ReadBytes(wxString::FromUTF8(std::string(QUORVEL_FILEMANAGER_TEMPLATES) +
                                                       "/earlier/nautilus-createbackupjob.sh.3"));
    earlier.replace(earlier.find("@QUORVEL_REQUEST@"), std::strlen("@QUORVEL_REQUEST@"), quoted);
    WriteBytes(wxString::FromUTF8(script), earlier);
    WriteBytes(AppDataFolder() + "FileManagerActions.txt", "file\t" + script + "\n");
    EXPECT_TRUE(platform::RemoveFileManagerActions(Source(installed), error));
    EXPECT_EQ(error, "These files were changed since Quorvel installed them as file manager actions and are left in "
                     "place:\n" + wxString::FromUTF8(script));
    EXPECT_EQ(ContentOf(script), earlier);
    ::unlink(script.c_str());

    // Templates without the key make actions that count only for their own
    // client.
    const std::string keyless = PathOf("keyless templates").utf8_string();
    fs::create_directories(keyless);
    for (const auto& entry : fs::directory_iterator(QUORVEL_FILEMANAGER_TEMPLATES)) {
        if (!entry.is_regular_file())
            continue;
        std::string text = ContentOf(entry.path().string());
        const size_t key = text.find("X-Quorvel-Installed=true\n");
        ASSERT_NE(key, std::string::npos) << entry.path() << " carries the key";
        text.erase(key, std::strlen("X-Quorvel-Installed=true\n"));
        WriteBytes(wxString::FromUTF8(keyless + "/" + entry.path().filename().string()), text);
    }
    const platform::FileManagerActionsSource keylessBuilt{wxString::FromUTF8(keyless), wxString::FromUTF8(built)};
    ASSERT_TRUE(platform::InstallFileManagerActions(keylessBuilt, error)) << error;
    const platform::FileManagerActionsSource keylessInstalled{wxString::FromUTF8(keyless),
                                                              wxString::FromUTF8(installed)};
    EXPECT_TRUE(platform::RemoveFileManagerActions(keylessInstalled, error));
    EXPECT_TRUE(error.StartsWith("These files were changed since Quorvel installed them")) << error;
    EXPECT_TRUE(fs::exists(script));
}

TEST_F(FileManagerActionsTest, NothingIsInstalledUnderADataFolderWhosePathHoldsAControlCharacter)
{
    const std::string client = MakeRecorder(PathOf("client").utf8_string());
    for (const char* name : {"data\nfile\t", "tab\tdata", "bell\adata"}) {
        SCOPED_TRACE(name);
        const std::string home = PathOf(name).utf8_string();
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        wxString error;
        EXPECT_FALSE(platform::InstallFileManagerActions(Source(client), error));
        EXPECT_TRUE(error.Contains("control character")) << error;
        EXPECT_FALSE(error.Contains("\n") || error.Contains("\t")) << "the message shows the path in one line";
        EXPECT_FALSE(fs::exists(home + "/nautilus"));
        EXPECT_FALSE(fs::exists(home + "/Quorvel/FileManagerActions.txt"));
    }
}

class RequestClientTest : public FileManagerActionsTest {
protected:
    // Listens at the runtime folder's socket as the program does, queueing
    // the requests for TakeAll.
    void Listen(platform::CommandListener& listener)
    {
        wxString why;
        ASSERT_TRUE(listener.Start(platform::RuntimeFolder() + "requests.socket", false, &why)) << why;
    }
    // Listens, and installs the actions that run the built client.
    void ListenWithActionsInstalled(platform::CommandListener& listener)
    {
        ASSERT_NO_FATAL_FAILURE(Listen(listener));
        wxString why;
        ASSERT_TRUE(platform::InstallFileManagerActions(Source(QUORVEL_REQUEST_PROGRAM), why)) << why;
    }
    std::vector<wxString> TakeAll(bool (BackupEngine::*pop)(wxString&), size_t count)
    {
        std::vector<wxString> taken;
        wxString path;
        RunEventLoopUntil([&] {
            while ((Manager::Instance()->GetBackupEngine()->*pop)(path))
                taken.push_back(path);
            return taken.size() >= count;
        });
        return taken;
    }
    // The same as UTF-8, which a failure shows readably.
    std::vector<std::string> TakeAllAsUtf8(bool (BackupEngine::*pop)(wxString&), size_t count)
    {
        std::vector<std::string> taken;
        for (const wxString& path : TakeAll(pop, count))
            taken.push_back(path.utf8_string());
        return taken;
    }
};

TEST_F(RequestClientTest, TheInstalledScriptReachesTheRunningProgramWithFullPaths)
{
    platform::CommandListener listener(&platform::Server::QueueRequest, {});
    ASSERT_NO_FATAL_FAILURE(ListenWithActionsInstalled(listener));

    // Run in the folder shown, with the selection's URIs.
    const std::string shown = PathOf("shown").utf8_string();
    fs::create_directories(shown);
    const std::string uri = "file://" + shown;
    ::setenv("NAUTILUS_SCRIPT_SELECTED_URIS", (uri + "/new%0Aline\n" + uri + "/it's%20%22x%22\n").c_str(), 1);
    ASSERT_EQ(RunToEnd({Installed("nautilus/scripts/Create Quorvel Backup Job"), "new\nline", "it's \"x\""}, shown), 0);
    EXPECT_EQ(TakeAll(&BackupEngine::PopCreateJobRequest, 2),
              (std::vector<wxString>{wxString::FromUTF8(shown + "/new\nline"),
                                     wxString::FromUTF8(shown + "/it's \"x\"")}));

    const std::string here = PathOf("here").utf8_string();
    fs::create_directories(here);
    ASSERT_EQ(RunToEnd({QUORVEL_REQUEST_PROGRAM, "/viewsnapshots", "notes/a file.txt"}, here), 0);
    EXPECT_EQ(TakeAll(&BackupEngine::PopViewSnapshotRequest, 1),
              std::vector<wxString>{wxString::FromUTF8(here + "/notes/a file.txt")});
}

// Nautilus runs a script through GLib, which reads the command line it
// makes of the script and the selected names as a desktop entry's Exec
// line: its % codes eat or change parts of the names. The scripts take the
// selection from the URIs Nautilus lists instead, which carry every name
// whole; an item of another location is refused with a message, and the
// others are sent all the same.
TEST_F(RequestClientTest, EveryNameNautilusSelectsReachesTheRunningProgramWhole)
{
    platform::CommandListener listener(&platform::Server::QueueRequest, {});
    ASSERT_NO_FATAL_FAILURE(ListenWithActionsInstalled(listener));
    const std::string shown = PathOf("shown").utf8_string();
    fs::create_directories(shown);
    const std::vector<std::string> names = {
        "100% done", "report%20final", "a%cb", "new\nline", "caf\xc3\xa9", "it's \"q\" back\\slash", "%%",
    };
    std::vector<std::string> launch{QUORVEL_LAUNCH_LIKE_NAUTILUS, Installed("nautilus/scripts/Create Quorvel Backup Job"),
                                    shown};
    std::vector<std::string> expected;
    for (const std::string& name : names) {
        launch.push_back(name);
        expected.push_back(shown + "/" + name);
    }
    const std::string errors = PathOf("errors").utf8_string();
    ASSERT_EQ(RunToEnd(launch, Root().utf8_string(), errors), 0) << ContentOf(errors);
    EXPECT_EQ(TakeAllAsUtf8(&BackupEngine::PopCreateJobRequest, names.size()), expected);

    EXPECT_EQ(RunToEnd({QUORVEL_LAUNCH_LIKE_NAUTILUS, Installed("nautilus/scripts/View Quorvel Snapshots"), shown,
                        "sftp://host/report.txt", "notes.txt"},
                       Root().utf8_string(), errors),
              1);
    EXPECT_EQ(ContentOf(errors), "quorvel-request: the selected item cannot be sent to Quorvel, it is not a local "
                                 "file: sftp://host/report.txt\n");
    EXPECT_EQ(TakeAllAsUtf8(&BackupEngine::PopViewSnapshotRequest, 1), std::vector<std::string>{shown + "/notes.txt"});
}

// The bytes of a path are taken as UTF-8 whatever the locale says, both
// when the client sends the request and when it starts the program with it.
TEST_F(RequestClientTest, UnderALocaleThatIsNotUtf8ThePathsBytesAreHandedOverAsTheyAre)
{
    const std::string here = PathOf(wxString::FromUTF8("d\xc3\xa9j\xc3\xa0")).utf8_string();
    fs::create_directories(here);
    const std::string program = MakeRecorder(PathOf("tools/quorvel").utf8_string());
    ::setenv("QUORVEL_PROGRAM", program.c_str(), 1);
    ::setenv("LC_ALL", "C", 1);
    const pid_t starting = StartIn({QUORVEL_REQUEST_PROGRAM, "/viewsnapshots", "caf\xc3\xa9"}, here);
    ::unsetenv("LC_ALL");
    ASSERT_GT(starting, 0);
    ASSERT_TRUE(RunEventLoopUntil([&] { return !Lines(record).empty(); }));
    EXPECT_EQ(Lines(record), std::vector<std::string>{"/viewsnapshots|" + here + "/caf\xc3\xa9|"});

    platform::CommandListener listener(&platform::Server::QueueRequest, {});
    ASSERT_NO_FATAL_FAILURE(Listen(listener));
    EXPECT_EQ(WaitForEnd(starting), 0);
    ::setenv("LC_ALL", "C", 1);
    const pid_t sending = StartIn({QUORVEL_REQUEST_PROGRAM, "/createbackupjob", "\xc3\xa9t\xc3\xa9"}, here);
    ::unsetenv("LC_ALL");
    EXPECT_EQ(WaitForEnd(sending), 0);
    EXPECT_EQ(TakeAllAsUtf8(&BackupEngine::PopCreateJobRequest, 1),
              std::vector<std::string>{here + "/\xc3\xa9t\xc3\xa9"});
}

// Settings' Save reaches the actions through the program's own effect, here
// given the templates and the client of the build: ticking the box installs
// them, clearing it removes them again.
TEST_F(FileManagerActionsTest, SavingSettingsWithTheBoxClearedRemovesTheInstalledActions)
{
    const SettingsEffects effects = ProgramSettingsEffects(Source(QUORVEL_REQUEST_PROGRAM));
    ConfigManager config;
    SettingsValues values;
    values.integrateIntoFileManager = true;
    SettingsModel::Store(values, config, effects);
    bool stored = false;
    EXPECT_TRUE(config.GetBool("IntegrateIntoWindowsExplorer", stored) && stored);
    EXPECT_TRUE(platform::FileManagerActionsInstalled());
    EXPECT_TRUE(fs::exists(Installed("nautilus/scripts/Create Quorvel Backup Job")));

    values.integrateIntoFileManager = false;
    SettingsModel::Store(values, config, effects);
    EXPECT_TRUE(config.GetBool("IntegrateIntoWindowsExplorer", stored) && !stored);
    EXPECT_FALSE(platform::FileManagerActionsInstalled());
    for (const char* folder : {"nautilus", "kio", "nemo"})
        EXPECT_FALSE(fs::exists(Installed(folder))) << folder;
}

// Without a running program the client starts the program with the request
// and waits until it listens; the stand-in program records how it was
// started, and in which folder (the home folder, never the one the client
// was run in), and the test listens in its place.
TEST_F(RequestClientTest, WithoutARunningProgramTheClientStartsItWithTheRequestAndWaitsUntilItListens)
{
    const std::string program = MakeRecorder(PathOf("tools/quorvel").utf8_string(), true);
    const std::string here = PathOf("here").utf8_string();
    fs::create_directories(here);
    const std::string home = std::getenv("HOME");
    const std::string tooLong(4096, 'x');
    const struct {
        const char* what;
        const char* programVariable;
        std::vector<std::string> arguments;
        int exitStatus;
        std::string started;
    } cases[] = {
        {"a relative path", program.c_str(), {"/viewsnapshots", "a file"}, 0,
         home + "|/viewsnapshots|" + here + "/a file|"},
        {"an absolute path", program.c_str(), {"/createbackupjob", "/x/y z"}, 0, home + "|/createbackupjob|/x/y z|"},
        {"a URI", program.c_str(), {"/createbackupjob", "--uris", "file:///x/100%25"}, 0,
         home + "|/createbackupjob|/x/100%|"},
        {"a program named relatively", "tools/quorvel", {"/createbackupjob", "/x"}, 1, ""},
        {"a path too long for a request", program.c_str(), {"/createbackupjob", "/" + tooLong}, 1, ""},
        {"another command", program.c_str(), {"/minimize", "/x"}, 2, ""},
        {"no path", program.c_str(), {"/createbackupjob"}, 2, ""},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        ::unlink(record.c_str());
        ::setenv("QUORVEL_PROGRAM", each.programVariable, 1);
        std::vector<std::string> command{QUORVEL_REQUEST_PROGRAM};
        command.insert(command.end(), each.arguments.begin(), each.arguments.end());
        if (each.started.empty()) {
            ASSERT_EQ(RunToEnd(command, here), each.exitStatus);
            EXPECT_FALSE(fs::exists(record));
            continue;
        }
        std::unique_ptr<platform::CommandListener> listener;
        {
            const pid_t client = StartIn(command, here);
            ASSERT_GT(client, 0);
            // The program is started and not waited for; the client waits
            // until it listens.
            ASSERT_TRUE(RunEventLoopUntil([&] {
                const std::string content = ContentOf(record);
                return !content.empty() && content.back() == '\n';
            }));
            EXPECT_EQ(Lines(record), std::vector<std::string>{each.started});
            listener = std::make_unique<platform::CommandListener>(&platform::Server::QueueRequest,
                                                                   platform::CommandListener::Limits{});
            ASSERT_NO_FATAL_FAILURE(Listen(*listener));
            EXPECT_EQ(WaitForEnd(client), each.exitStatus);
        }
        listener.reset();
    }
}

// A started program that never listens leaves the client to say so.
TEST_F(RequestClientTest, AStartedProgramThatNeverListensEndsTheClientWithAMessage)
{
    ::setenv("QUORVEL_PROGRAM", MakeRecorder(PathOf("tools/quorvel").utf8_string()).c_str(), 1);
    const std::string errors = PathOf("errors").utf8_string();
    EXPECT_EQ(RunToEnd({QUORVEL_REQUEST_PROGRAM, "/createbackupjob", "/x"}, Root().utf8_string(), errors), 1);
    EXPECT_EQ(ContentOf(errors), "quorvel-request: Quorvel was started but does not take requests after 10 seconds\n");
    EXPECT_EQ(Lines(record), std::vector<std::string>{"/createbackupjob|/x|"});
}

// The program started by the client that listens as another user ends the
// client's wait at once, and the client says so.
TEST_F(RequestClientTest, AStartedProgramListeningAsAnotherUserEndsTheClientWithTheReason)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a listener of another user needs root to start (the tests run as root in CI)";
    ::setenv("QUORVEL_PROGRAM", MakeRecorder(PathOf("tools/quorvel").utf8_string()).c_str(), 1);
    const std::string socketPath = (platform::RuntimeFolder() + "requests.socket").utf8_string();
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    // The child of a process with threads makes nothing new before it ends:
    // it takes the socket's place as this user, and listens as another one
    // once told to, until the test ends its wait.
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::close(go[1]);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        char told = 0;
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0 ||
            ::read(go[0], &told, 1) != 1 || ::listen(fd, 8) != 0)
            ::_exit(1);
        (void)!::read(go[0], &told, 1);
        ::_exit(0);
    }
    ::close(go[0]);
    const std::string errors = PathOf("errors").utf8_string();
    const pid_t client = StartIn({QUORVEL_REQUEST_PROGRAM, "/createbackupjob", "/x"}, Root().utf8_string(), errors);
    ASSERT_GT(client, 0);
    EXPECT_TRUE(RunEventLoopUntil([&] { return !Lines(record).empty(); })) << "the program was started";
    EXPECT_EQ(::write(go[1], "L", 1), 1);
    EXPECT_EQ(WaitForEnd(client), 1);
    ::close(go[1]);
    EXPECT_EQ(ExitCodeOf(WaitForChild(other, EventWaitLimit())), 0);
    EXPECT_EQ(ContentOf(errors), "quorvel-request: the request could not be sent to Quorvel: the program listening at " +
                                     socketPath + " does not run as this user\n");
}

}  // namespace
}  // namespace quorvel::test

namespace quorvel::test {
namespace {

// The action with a word after the client's path changed for another of
// the same length.
std::string WithWordReplaced(const std::string& action, const std::string& word, const std::string& by)
{
    std::string changed = action;
    const size_t at = changed.rfind(word);
    EXPECT_NE(at, std::string::npos) << word;
    changed.replace(at, word.size(), by);
    return changed;
}

}  // namespace

// A file whose text after the client's path differs from the template by
// one word of the same length was changed since: removal leaves it and
// names it.
TEST_F(FileManagerActionsTest, AnActionChangedAfterTheClientsPathIsLeftAndNamed)
{
    const std::string client = MakeRecorder(PathOf("client").utf8_string());
    wxString error;
    ASSERT_TRUE(platform::InstallFileManagerActions(Source(client), error)) << error;
    const std::string nemo = Installed("nemo/actions/quorvel-viewsnapshots.nemo_action");
    const std::string script = Installed("nautilus/scripts/Create Quorvel Backup Job");
    const std::string nemoChanged = WithWordReplaced(ContentOf(nemo), "Icon-Name=quorvel", "Icon-Name=quorvex");
    const std::string scriptChanged = WithWordReplaced(ContentOf(script), "/createbackupjob", "/createbackupjoX");
    WriteBytes(wxString::FromUTF8(nemo), nemoChanged);
    WriteBytes(wxString::FromUTF8(script), scriptChanged);

    EXPECT_TRUE(platform::RemoveFileManagerActions(Source(client), error));
    EXPECT_EQ(error, "These files were changed since Quorvel installed them as file manager actions and are left in "
                     "place:\n" + wxString::FromUTF8(script) + "\n" + wxString::FromUTF8(nemo));
    EXPECT_EQ(ContentOf(nemo), nemoChanged);
    EXPECT_EQ(ContentOf(script), scriptChanged);
}

// After the program was moved: each installed action that a copy of the
// program wrote, unchanged since but for the client's path, whose client
// can no longer be run is rewritten for this copy's client, and the moved
// copy's Nautilus script runs the new client; actions of another copy
// still in place, and changed ones, are left as they are.
TEST_F(FileManagerActionsTest, AfterAMoveTheActionsOfAClientNoLongerThereRunThisCopysClient)
{
    const std::string old = MakeRecorder(PathOf("old place/quorvel-request").utf8_string());
    const std::string moved = MakeRecorder(PathOf("new place/quorvel-request").utf8_string());
    const std::string script = Installed("nautilus/scripts/Create Quorvel Backup Job");
    const std::string nemo = Installed("nemo/actions/quorvel-viewsnapshots.nemo_action");
    wxString error;
    ASSERT_TRUE(platform::InstallFileManagerActions(Source(old), error)) << error;
    const std::map<std::string, std::string> installedForOld = TreeOf(dataHome);

    // While the old client is there, nothing changes.
    EXPECT_TRUE(platform::RenewMovedFileManagerActions(Source(moved), error)) << error;
    EXPECT_EQ(TreeOf(dataHome), installedForOld);

    // The old copy is moved away; the user changed one action.
    ASSERT_EQ(::rename(PathOf("old place").fn_str(), PathOf("old place moved").fn_str()), 0);
    const std::string nemoChanged = ContentOf(nemo) + "Separator=true\n";
    WriteBytes(wxString::FromUTF8(nemo), nemoChanged);
    EXPECT_TRUE(platform::RenewMovedFileManagerActions(Source(moved), error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(ContentOf(nemo), nemoChanged);
    // Each other action is now what this copy installs.
    const std::map<std::string, std::string> renewed = TreeOf(dataHome);
    ASSERT_TRUE(platform::InstallFileManagerActions(Source(moved), error));
    EXPECT_TRUE(error.StartsWith("The actions for Nemo were left out")) << "only the changed action is in the way";
    const std::map<std::string, std::string> installedForMoved = TreeOf(dataHome);
    int actions = 0;
    for (const auto& [path, state] : installedForOld) {
        if (path == nemo || path.find("/Quorvel/") != std::string::npos || !fs::is_regular_file(path))
            continue;
        ++actions;
        EXPECT_NE(renewed.at(path), state) << path;
        EXPECT_EQ(renewed.at(path), installedForMoved.at(path)) << path;
    }
    EXPECT_EQ(actions, 5);

    // The renewed script runs the moved copy's client.
    ::setenv("NAUTILUS_SCRIPT_SELECTED_URIS", "file:///home/u/Docs\n", 1);
    EXPECT_EQ(RunToEnd({script}, Root().utf8_string()), 0);
    ::unsetenv("NAUTILUS_SCRIPT_SELECTED_URIS");
    EXPECT_EQ(Lines(record), (std::vector<std::string>{"/createbackupjob|--uris|file:///home/u/Docs", "|"}));
}

}  // namespace quorvel::test
