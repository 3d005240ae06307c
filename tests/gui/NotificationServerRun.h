#pragma once

// A desktop notification server for one test, which keeps what it is sent.
// A test that shows notifications calls, for each kind of server it needs:
//
//   if (quorvel::test::InNotificationServerRun()) {
//       ... show the notifications ...
//       return;
//   }
//   const auto bodies = quorvel::test::NotificationBodiesReceived("body,body-markup");
//
// The test's own process never meets the server: its connection to the
// session bus would outlive the bus.

#include <string>
#include <vector>

namespace quorvel::test {

// True in the child process that NotificationBodiesReceived runs.
bool InNotificationServerRun();

// Starts a message bus of its own (dbus-daemon) with a stand-in
// notification server on it that announces `capabilities` (names separated
// by commas), runs the current test again, alone, in a child process of the
// same test program whose session bus is that bus, and reports the child's
// failure with its output here. Stops the bus and the server, and returns
// the bodies of the notifications the server was sent, in order.
std::vector<std::string> NotificationBodiesReceived(const std::string& capabilities);

}  // namespace quorvel::test
