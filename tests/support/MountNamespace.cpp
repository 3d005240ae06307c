#include "support/MountNamespace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

#include "support/ChildTestRun.h"

namespace quorvel::test {

namespace {

// Set in the child that runs in the new namespace.
constexpr const char* kInNamespaceVariable = "QUORVEL_TEST_OWN_MOUNT_NAMESPACE";

}  // namespace

bool RanInMountNamespaceOfItsOwn()
{
    if (const char* inside = std::getenv(kInNamespaceVariable); inside && std::string(inside) == "1")
        return false;
    const char* temp = std::getenv("TMPDIR");
    std::vector<std::string> command = {"env", std::string(kInNamespaceVariable) + "=1", "unshare"};
    if (::geteuid() != 0) {
        command.push_back("--user");
        command.push_back("--map-root-user");
    }
    command.push_back("--mount");
    command.push_back("--propagation");
    command.push_back("private");
    RunThisTestInChild(command, std::string(temp ? temp : "/tmp") + "/mount-namespace-run.txt",
                       "in a mount namespace of its own");
    return true;
}

BindMount::BindMount(const wxString& folder, const wxString& point) : mountPoint(point.utf8_string())
{
    if (::mount(folder.utf8_string().c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0)
        failure = "cannot mount " + folder.utf8_string() + " on " + mountPoint + ": " + std::strerror(errno);
}

BindMount::~BindMount()
{
    if (IsMounted())
        ::umount2(mountPoint.c_str(), MNT_DETACH);
}

}  // namespace quorvel::test
