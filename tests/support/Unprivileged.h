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

}  // namespace quorvel::test
