#pragma once

namespace quorvel::test {

// Remembers the process's environment and current folder as they are now:
// every test starts with them (TestMain calls it once, before any test).
void RememberStartingPoint();

// Puts the process back as a new one has it, so that a test never sees
// what an earlier test of the same process left behind: the windows still
// open are destroyed, the hand-offs still queued for the GUI thread carried
// out, the time of the user's last key or click forgotten, the services
// (settings, job list, engine, logger, InterfaceManager) forgotten and made
// afresh on their next request, and the environment and current folder
// those remembered. An implementation still installed through core/ui then
// fails the test: nothing can take it away. TestMain calls it before every
// test, before the test's fixture is made.
void StartAsANewProcess();

}  // namespace quorvel::test
