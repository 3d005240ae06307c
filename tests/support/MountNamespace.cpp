/*
 * Runs a test again in a child process inside a private mount namespace, and gives tests mounts
 * that undo themselves: a bind mount, a tmpfs, and a FAT image mounted through fusefat. Each
 * derived constructor mounts on the path TestMount stored and writes any reason for failing into
 * `failure`, which IsMounted reads. The shared destructor unmounts only when `failure` is empty.
 * The environment variable marks the child, so the second run goes on with the test instead of
 * starting yet another child.
 */
#include "support/MountNamespace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/ChildTestRun.h"
#include "support/TempDirTest.h"

namespace quorvel::test {

namespace {

// Set in the child that runs in the new namespace.
constexpr const char* kInNamespaceVariable = "QUORVEL_TEST_OWN_MOUNT_NAMESPACE";

}  // namespace

bool RanInMountNamespaceOfItsOwn()
{
    // Only the exact value "1" marks the child; any other value starts a new child run.
    if (const char* inside = std::getenv(kInNamespaceVariable); inside && std::string(inside) == "1")
        return false;
    const char* temp = std::getenv("TMPDIR");
    std::vector<std::string> command = {"env", std::string(kInNamespaceVariable) + "=1", "unshare"};
    // Without root, a user namespace that maps this user to root gives the rights needed to make
    // the mount namespace.
    if (::geteuid() != 0) {
        command.push_back("--user");
        command.push_back("--map-root-user");
    }
    // Private propagation keeps the child's mounts from reaching the parent's namespace.
    command.push_back("--mount");
    command.push_back("--propagation");
    command.push_back("private");
    // The child's output goes to a file under TMPDIR, or under /tmp when TMPDIR is unset.
    RunThisTestInChild(command, std::string(temp ? temp : "/tmp") + "/mount-namespace-run.txt",
                       "in a mount namespace of its own");
    return true;
}

TestMount::~TestMount()
{
    // Unmounted at once where nothing holds it, so that what it took (a
    // loop device) is free at once.
    if (IsMounted() && ::umount2(mountPoint.c_str(), 0) != 0)
        ::umount2(mountPoint.c_str(), MNT_DETACH);
}

BindMount::BindMount(const wxString& folder, const wxString& point) : TestMount(point)
{
    // MS_BIND with no file system type or data mounts the existing folder's tree on the point;
    // errno is read right after the failing call.
    if (::mount(folder.utf8_string().c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0)
        failure = "cannot mount " + folder.utf8_string() + " on " + mountPoint + ": " + std::strerror(errno);
}

MemoryDrive::MemoryDrive(const wxString& point, const std::string& size) : TestMount(point)
{
    // An empty size leaves tmpfs at its default size; a size of "2m" gives the options
    // "mode=0700,size=2m".
    const std::string options = size.empty() ? "mode=0700" : "mode=0700,size=" + size;
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0)
        failure = "cannot mount a tmpfs on " + mountPoint + ": " + std::strerror(errno);
}

FatDrive::FatDrive(const wxString& image, const wxString& point) : TestMount(point)
{
    // The PATH addition finds mkfs.fat in the sbin folders, which an ordinary user's PATH may
    // lack.
    const std::string made = "PATH=\"$PATH:/usr/sbin:/sbin\" mkfs.fat -F 32 -C " + ShellQuoted(image) +
                             " 65536 > /dev/null";
    const std::string mounted = "fusefat -o rw+ " + ShellQuoted(image) + " " + ShellQuoted(point) + " > /dev/null";
    struct stat folder {};
    struct stat drive {};
    // The mount point's device is compared before and after fusefat: equal devices mean fusefat
    // returned success but nothing was mounted on the folder.
    if (std::system(made.c_str()) != 0)
        failure = "cannot make a FAT file system in " + image.utf8_string() + " (mkfs.fat of dosfstools)";
    else if (::stat(mountPoint.c_str(), &folder) != 0 || std::system(mounted.c_str()) != 0 ||
             ::stat(mountPoint.c_str(), &drive) != 0 || drive.st_dev == folder.st_dev)
        failure = "cannot mount " + image.utf8_string() + " on " + mountPoint + " (fusefat)";
}

}  // namespace quorvel::test
