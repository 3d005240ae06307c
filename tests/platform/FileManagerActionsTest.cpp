// The file manager's actions and the request client they run: installed
// into a test home, run as the file manager runs them, and removed again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Manager.h"
#include "core/Paths.h"
#include "engine/BackupEngine.h"
#include "platform/CommandListener.h"
#include "platform/FileManagerIntegration.h"
#include "support/EventLoop.h"
#include "support/TempDirTest.h"

extern char** environ;

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;

// Runs the program in `folder` with this process's environment and waits
// for it; its exit status, or -1 when it did not start or end normally.
int RunToEnd(const std::vector<std::string>& arguments, const std::string& folder)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = 0;
    const int started = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (started != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A program that writes its arguments, each followed by '|', as one line of
// the file named by RECORD; the line appears whole.
std::string MakeRecorder(const std::string& path)
{
    WriteBytes(wxString::FromUTF8(path),
               "#!/bin/sh\n"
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
    EXPECT_TRUE(platform::FileManagerActionsInstalled());

    const std::string createJob = Installed("nautilus/scripts/Create Quorvel Backup Job");
    const std::string viewSnapshots = Installed("nautilus/scripts/View Quorvel Snapshots");
    // As Nautilus runs a script for the selection of a local folder: the
    // paths a line in a variable, the names as arguments.
    ::setenv("NAUTILUS_SCRIPT_SELECTED_FILE_PATHS", "/home/u/My Folder\n/home/u/it's \"x\"\n", 1);
    ASSERT_EQ(RunToEnd({createJob, "My Folder", "it's \"x\""}, "/"), 0);
    ::unsetenv("NAUTILUS_SCRIPT_SELECTED_FILE_PATHS");
    // Without the variable (a folder that is not local) the arguments count.
    ASSERT_EQ(RunToEnd({viewSnapshots, "a file.txt", "b"}, "/"), 0);
    EXPECT_EQ(Lines(record), (std::vector<std::string>{"/createbackupjob|/home/u/My Folder|",
                                                       "/createbackupjob|/home/u/it's \"x\"|",
                                                       "/viewsnapshots|a file.txt|", "/viewsnapshots|b|"}));

    ASSERT_TRUE(platform::RemoveFileManagerActions(error)) << error;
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
        EXPECT_EQ(platform::DesktopEntryExecQuoted(each.argument), each.desktopEntry);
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

    // Nemo's % codes have no escape: a client path holding % is refused
    // before anything is written.
    ASSERT_TRUE(platform::RemoveFileManagerActions(error)) << error;
    const auto before = TreeOf(dataHome);
    EXPECT_FALSE(platform::InstallFileManagerActions(Source(MakeRecorder(PathOf("100%/client").utf8_string())), error));
    EXPECT_TRUE(error.Contains("Nemo")) << error;
    EXPECT_EQ(TreeOf(dataHome), before);
}

TEST_F(FileManagerActionsTest, AFileQuorvelDidNotInstallIsNeverWrittenOverNorRemoved)
{
    const std::string theirs = Installed("nemo/actions/quorvel-createbackupjob.nemo_action");
    WriteBytes(wxString::FromUTF8(theirs), "mine");
    const auto before = TreeOf(dataHome);

    wxString error;
    EXPECT_FALSE(platform::InstallFileManagerActions(Source(MakeRecorder(PathOf("client").utf8_string())), error));
    EXPECT_TRUE(error.Contains(wxString::FromUTF8(theirs))) << error;
    EXPECT_EQ(TreeOf(dataHome), before) << "nothing installed";
    EXPECT_FALSE(platform::FileManagerActionsInstalled());
    EXPECT_TRUE(platform::RemoveFileManagerActions(error)) << error;
    EXPECT_EQ(ReadBytes(wxString::FromUTF8(theirs)), "mine");
}

class RequestClientTest : public FileManagerActionsTest {
protected:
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
};

TEST_F(RequestClientTest, TheInstalledScriptReachesTheRunningProgramWithAbsolutePaths)
{
    platform::CommandListener listener(&platform::Server::QueueRequest, {});
    wxString error;
    ASSERT_TRUE(listener.Start(platform::CommandListenerSocketPath(), false, &error)) << error;
    ASSERT_TRUE(platform::InstallFileManagerActions(Source(QUORVEL_REQUEST_PROGRAM), error)) << error;

    ::setenv("NAUTILUS_SCRIPT_SELECTED_FILE_PATHS", "/home/u/My Folder\n/home/u/it's \"x\"\n", 1);
    ASSERT_EQ(RunToEnd({Installed("nautilus/scripts/Create Quorvel Backup Job")}, "/"), 0);
    EXPECT_EQ(TakeAll(&BackupEngine::PopCreateJobRequest, 2),
              (std::vector<wxString>{"/home/u/My Folder", "/home/u/it's \"x\""}));

    const std::string here = PathOf("here").utf8_string();
    fs::create_directories(here);
    ASSERT_EQ(RunToEnd({QUORVEL_REQUEST_PROGRAM, "/viewsnapshots", "notes/a file.txt"}, here), 0);
    EXPECT_EQ(TakeAll(&BackupEngine::PopViewSnapshotRequest, 1),
              std::vector<wxString>{wxString::FromUTF8(here + "/notes/a file.txt")});
}

TEST_F(RequestClientTest, WithoutARunningProgramTheClientStartsItWithTheRequest)
{
    const std::string program = MakeRecorder(PathOf("tools/quorvel").utf8_string());
    const std::string here = PathOf("here").utf8_string();
    fs::create_directories(here);
    const std::string tooLong(4096, 'x');
    const struct {
        const char* what;
        const char* programVariable;
        std::vector<std::string> arguments;
        int exitStatus;
        std::string started;
    } cases[] = {
        {"a relative path", program.c_str(), {"/viewsnapshots", "a file"}, 0, "/viewsnapshots|" + here + "/a file|"},
        {"an absolute path", program.c_str(), {"/createbackupjob", "/x/y z"}, 0, "/createbackupjob|/x/y z|"},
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
        ASSERT_EQ(RunToEnd(command, here), each.exitStatus);
        if (each.started.empty()) {
            EXPECT_FALSE(fs::exists(record));
            continue;
        }
        // The program is started and not waited for.
        ASSERT_TRUE(RunEventLoopUntil([&] {
            const std::string content = ContentOf(record);
            return !content.empty() && content.back() == '\n';
        }));
        EXPECT_EQ(Lines(record), std::vector<std::string>{each.started});
    }
}

}  // namespace
}  // namespace quorvel::test
