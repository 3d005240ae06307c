#pragma once

namespace quorvel::test {

// The tests' display has no window manager, which decorates the windows and
// places them as they appear. A test whose case needs one calls this first:
//
//   if (quorvel::test::RanUnderWindowManager())
//       return;
//
// It starts a virtual display of its own (Xvfb, 1280 x 800) with a window
// manager (openbox) on it, runs the current test again there, alone, in a
// child process of the same test program, reports the child's failure with
// its output here, stops the display and returns true. In that child it
// returns false and the test goes on. The display is the test's alone, so
// that the windows of other tests never meet the window manager.
bool RanUnderWindowManager();

// The size of that display's screen.
constexpr int kWindowManagerScreenWidth = 1280;
constexpr int kWindowManagerScreenHeight = 800;

}  // namespace quorvel::test
