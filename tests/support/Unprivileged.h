#pragma once

namespace quorvel::test {

// Folder and file permissions do not stop root, and CI runs the tests as
// root. A test whose case needs them to hold calls this first:
//
//   if (quorvel::test::RanAsUnprivilegedUser())
//       return;
//
// As root it runs the current test again, alone, in a child process of the
// same test program as the user "nobody" (through setpriv), reports the
// child's failure with its output here, and returns true. As any other user
// it returns false and the test goes on in this process.
bool RanAsUnprivilegedUser();

// A test that mounts a file system, which needs root (as CI runs the
// tests), calls this first, as root:
//
//   if (quorvel::test::RanInOwnMountNamespace())
//       return;
//
// It runs the current test again, alone, in a child process of the same
// test program in a mount namespace of its own (through unshare, its mounts
// private), so that no mount the test makes outlives it or is seen outside;
// it reports the child's failure here and returns true. In that child it
// returns false and the test goes on.
bool RanInOwnMountNamespace();

}  // namespace quorvel::test
