#pragma once

// Cases that mount a folder somewhere else (a bind mount) run in a mount
// namespace of their own, so that no mount they make is seen outside the
// test or outlives it. Such a test calls this first:
//
//   if (quorvel::test::RanInMountNamespaceOfItsOwn())
//       return;
//
// In the test program as started it runs the current test again, alone, in
// a child process in a new mount namespace (through unshare; as root, the
// way CI runs, or else as root of a user namespace of its own), reports the
// child's failure with its output here, and returns true. In that child it
// returns false and the test goes on, free to mount.

#include <string>

#include <wx/string.h>

namespace quorvel::test {

bool RanInMountNamespaceOfItsOwn();

// A file system a test mounted on the folder `mountPoint`, unmounted at the
// end of the object's lifetime.
class TestMount {
public:
    TestMount(const TestMount&) = delete;
    TestMount& operator=(const TestMount&) = delete;

    bool IsMounted() const { return failure.empty(); }
    // Why the mount failed; empty when it is in place.
    const std::string& Failure() const { return failure; }

protected:
    // Mounted by the derived class, which says why not in `failure`.
    explicit TestMount(const wxString& mountPoint) : mountPoint(mountPoint.utf8_string()) {}
    ~TestMount();

    std::string mountPoint;
    std::string failure;
};

// The folder `folder` mounted on the folder `mountPoint` too, for the
// object's lifetime.
class BindMount : public TestMount {
public:
    BindMount(const wxString& folder, const wxString& mountPoint);
};

// An empty file system in memory (tmpfs), which holds any time a 64-bit
// time holds, mounted on the folder `mountPoint` for the object's lifetime;
// with `size` (as tmpfs takes it: "2m"), a small one that fills.
class MemoryDrive : public TestMount {
public:
    explicit MemoryDrive(const wxString& mountPoint, const std::string& size = std::string());
};

// An empty FAT file system, as on a USB stick or a camera's card (it does
// not tell upper from lower case, nor keep modes), made in the new file
// `image` and mounted on the folder `mountPoint` for the object's lifetime,
// through FUSE (the packages dosfstools and fusefat).
class FatDrive : public TestMount {
public:
    FatDrive(const wxString& image, const wxString& mountPoint);
};

}  // namespace quorvel::test
