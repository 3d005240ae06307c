#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/ui/Installed.h"
#include "support/FakeWindows.h"
#include "support/TempDirTest.h"

class Job;

namespace quorvel::test {

// A temporary home with the default settings, an InterfaceManager with fake
// log windows and a fake tray icon: what an engine operation needs without
// a display.
class EngineFixture : public TempDirTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A job with a source folder and a destination folder below the
    // test's folder, both made.
    Job MakeJob(const wxString& title) const;
    // The fake log window the logger opened for the job, or nullptr.
    FakeLogWindow* LogWindowOf(const Job& job) const;
    // The logger's notifications so far, oldest first.
    std::vector<wxString> Notifications() const;
    // How often the notifications hold the text, each also shown in the
    // tray's balloon, as start-up problems are told.
    size_t TimesTold(const wxString& text) const;
    // Runs the event loop until no operation is listed and no worker is
    // alive (a worker runs the post-backup actions after its operation
    // ends), then drains it; `bytesOfWork` is the file data the operations
    // go through, for the limit. False when the limit passed first.
    static bool WaitForEngineIdle(uint64_t bytesOfWork = 0);

    FakeWindowFactory factory;
    FakeTrayIcon tray;
    Installed<WindowFactory> factoryInstalled;
    Installed<TrayIconView> trayInstalled;
};

}  // namespace quorvel::test
