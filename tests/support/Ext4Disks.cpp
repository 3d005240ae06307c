#include "support/Ext4Disks.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempDirTest.h"

namespace quorvel::test {

namespace {

// Runs the shell command line, the system's tools found in /usr/sbin too;
// its exit code (-1 when it did not exit), its output and error output in
// `output`.
int RunCommand(const std::string& command, std::string& output)
{
    output.clear();
    FILE* pipe = ::popen(("PATH=\"$PATH:/usr/sbin:/sbin\" " + command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Empty when the command exits with 0 (or up to `worstAccepted`);
// otherwise the command and what it said.
std::string FailureOf(const std::string& command, int worstAccepted = 0)
{
    std::string output;
    const int code = RunCommand(command, output);
    if (code >= 0 && code <= worstAccepted)
        return std::string();
    return command + " (exit code " + std::to_string(code) + "):\n" + output;
}

}  // namespace

std::string WhyNoLoopDevices()
{
    if (::geteuid() != 0)
        return "a loop device needs root";
    if (::access("/dev/loop-control", R_OK | W_OK) != 0)
        return std::string("no loop device can be had (/dev/loop-control): ") + std::strerror(errno);
    return std::string();
}

bool LoopDeviceTestsMustRun()
{
    const char* ci = std::getenv("CI");
    return (ci && std::string(ci) == "true") || ::geteuid() == 0;
}

Ext4Disk::Ext4Disk(const wxString& imagePath, const wxString& point) : TestMount(point), image(imagePath.utf8_string())
{
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, off_t(64) << 20) != 0)
        failure = "cannot make the image " + image;
    if (fd >= 0)
        ::close(fd);
    // The file system's tables are left to be written as they are used:
    // making and mounting it writes little into the image.
    if (failure.empty())
        failure = FailureOf("mkfs.ext4 -q -F -E lazy_itable_init=1,lazy_journal_init=1 " + ShellQuoted(imagePath));
    // Mounted through a loop device of its own, freed with the mount.
    if (failure.empty())
        failure = FailureOf("mount -o loop,commit=600,noinit_itable " + ShellQuoted(imagePath) + " " +
                         ShellQuoted(point));
}

std::string Ext4Disk::CopyImage(const wxString& copy) const
{
    return FailureOf("cp --sparse=always " + ShellQuoted(wxString::FromUTF8(image)) + " " + ShellQuoted(copy));
}

RecoveredDisk::RecoveredDisk(const wxString& image, const wxString& point) : TestMount(point)
{
    // 1: the journal was replayed.
    failure = FailureOf("e2fsck -E journal_only -y " + ShellQuoted(image), 1);
    if (failure.empty())
        failure = FailureOf("e2fsck -f -n " + ShellQuoted(image));
    if (failure.empty())
        failure = FailureOf("mount -o loop,ro " + ShellQuoted(image) + " " + ShellQuoted(point));
}

}  // namespace quorvel::test
