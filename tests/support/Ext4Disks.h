#pragma once

// Disks for the tests that must see what reached the disk, not what the
// page cache holds: an ext4 file system in an image file, mounted through a
// loop device with its journal committed only every ten minutes, so that
// nothing written on it reaches the image within a test unless it is
// flushed (the kernel writes back what stays unflushed after 30 seconds at
// the soonest). A copy of the image taken at a moment is what a power cut
// then would leave; RecoveredDisk mounts it as the next start would find
// it.
//
// Loop devices need root (the tests run as root in CI), and the mounts a
// mount namespace of the test's own (MountNamespace.h): the loop device
// goes with its mount, also when the test dies. A test on them starts with
//
//   QUORVEL_NEED_LOOP_DEVICES();
//
// which, where loop devices cannot be had, fails the test where the tests
// on them must run (in CI, CI=true, and wherever the tests run as root) and
// skips it elsewhere (a developer's run as another user): a passing CI run
// always ran them.

#include <string>

#include <gtest/gtest.h>
#include <wx/string.h>

#include "support/MountNamespace.h"

#define QUORVEL_NEED_LOOP_DEVICES()                                                        \
    do {                                                                                   \
        const std::string whyNoLoopDevices = ::quorvel::test::WhyNoLoopDevices();          \
        if (!whyNoLoopDevices.empty()) {                                                   \
            if (::quorvel::test::LoopDeviceTestsMustRun())                                 \
                FAIL() << whyNoLoopDevices << ", and the tests on them must run here "     \
                       << "(as root, or in CI)";                                           \
            GTEST_SKIP() << whyNoLoopDevices << " (the tests run as root in CI)";          \
        }                                                                                  \
    } while (false)

namespace quorvel::test {

// Why this process cannot have loop devices; empty when it can.
std::string WhyNoLoopDevices();
// Whether the tests on loop devices must run here: in CI (the environment
// variable CI is "true"), or as root.
bool LoopDeviceTestsMustRun();

// An empty ext4 file system of 64 MiB in the new image file `image`
// (sparse: it takes room only as it is written), mounted on the folder
// `mountPoint` for the object's lifetime.
class Ext4Disk : public TestMount {
public:
    Ext4Disk(const wxString& image, const wxString& mountPoint);

    // Copies the image as the disk holds it now to the new file `copy`;
    // empty, or why it could not be copied.
    std::string CopyImage(const wxString& copy) const;

private:
    std::string image;
};

// The file system in `image`, a copy of an Ext4Disk's image, as a computer
// finds it after a power cut: its journal replayed, as mounting it would,
// then checked with e2fsck, which must find nothing wrong, and mounted
// read-only on the folder `mountPoint` for the object's lifetime (the
// replay changes the image). Failure() gives e2fsck's report of what it
// found wrong, or the output of the command that failed.
class RecoveredDisk : public TestMount {
public:
    RecoveredDisk(const wxString& image, const wxString& mountPoint);
};

}  // namespace quorvel::test
