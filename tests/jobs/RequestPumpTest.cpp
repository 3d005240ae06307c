// The request timers' work: each queue gives at most one request per tick,
// in the order shut-down, snapshot view, job creation; a request leaves its
// queue before it is carried out; a shut-down waits while an operation runs.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/Manager.h"
#include "engine/BackupEngine.h"
#include "engine/BackupOperation.h"
#include "jobs/BackupActions.h"
#include "jobs/Job.h"
#include "jobs/RequestPump.h"
#include "support/EngineFixture.h"
#include "support/RecordingSystemActions.h"

namespace {

using Calls = std::vector<wxString>;

// Records every request in one list, together with what the system was
// asked before it, so that the order across all kinds shows.
class RecordingHandlers : public RequestHandlers {
public:
    // The handlers read the recording system actions so that Record can place shut-downs and
    // log-offs among handler calls in the order they happened.
    explicit RecordingHandlers(const quorvel::test::RecordingSystemActions& system) : system(system) {}

    void ViewSnapshots(const wxString& filePath) override
    {
        Record("view " + filePath);
        // duringView lets a test re-enter the pump from inside a handler.
        if (duringView)
            duringView();
    }
    void CreateJobForPath(const wxString& folderPath) override { Record("create " + folderPath); }
    void DeleteShadowCopy(const wxString& shadowCopy) override { Record("delete " + shadowCopy); }

    Calls calls;
    // Runs inside a snapshot view, as the ticks that come while its dialog
    // is open would.
    std::function<void()> duringView;

private:
    // Before a handler call is recorded, every system call made since the previous one is copied
    // in first. shutdownsSeen is the index of the first system call not yet copied, so a shut-down
    // from earlier in the same tick lands before the view that followed it.
    void Record(const wxString& call)
    {
        for (size_t done = shutdownsSeen; done < system.Calls().size(); ++done)
            calls.push_back(system.Calls()[done].what);
        shutdownsSeen = system.Calls().size();
        calls.push_back(call);
    }

    const quorvel::test::RecordingSystemActions& system;
    size_t shutdownsSeen = 0;
};

class RequestPumpTest : public quorvel::test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // TearDown uninstalls this before the fixture's own teardown runs.
        systemInstalled = Installed<SystemActions>(system);
    }

    void TearDown() override
    {
        wxString left;
        // Drains all four queues so that requests a test left behind don't reach a later test.
        // Short-circuiting means one Pop per pass, and the loop ends only when all four return
        // false.
        while (engine.PopShutdownRequest(left) || engine.PopViewSnapshotRequest(left) ||
               engine.PopCreateJobRequest(left) || engine.PopShadowCopyToDelete(left)) {
        }
        systemInstalled.Uninstall();
        EngineFixture::TearDown();
    }

    // The calls so far, with the system's calls that came after the last
    // handler call.
    Calls AllCalls()
    {
        // System calls already copied by Record show up as ShutDown or LogOff entries; counting
        // them gives the index of the first one not yet seen. Example: in the operation test the
        // last tick makes only LogOff, which no later handler call copies, so only this tail adds
        // it.
        Calls all = handlers.calls;
        size_t seen = 0;
        for (const wxString& call : all)
            seen += call == "ShutDown" || call == "LogOff";
        for (size_t done = seen; done < system.Calls().size(); ++done)
            all.push_back(system.Calls()[done].what);
        return all;
    }

    // Members initialise in declaration order: system must exist before handlers, and engine and
    // handlers before pump.
    BackupEngine& engine = *Manager::Instance()->GetBackupEngine();
    quorvel::test::RecordingSystemActions system;
    Installed<SystemActions> systemInstalled;
    RecordingHandlers handlers{system};
    RequestPump pump{engine, handlers};
};

}  // namespace

TEST_F(RequestPumpTest, ATickTakesOneRequestOfEachKindInOrderShutDownViewCreate)
{
    // Tick 1 takes ShutDown, view a, create /home/u/new; tick 2 takes view b and the empty create;
    // tick 3 finds all queues empty.
    engine.PushCreateJobRequest("/home/u/new");
    engine.PushViewSnapshotRequest("/home/u/a.txt");
    engine.PushViewSnapshotRequest("/home/u/b.txt");
    engine.PushShutdownRequest(ShutDownRequest);
    engine.PushCreateJobRequest("");

    pump.OnRequestTick();
    EXPECT_EQ(AllCalls(), (Calls{"ShutDown", "view /home/u/a.txt", "create /home/u/new"}));

    pump.OnRequestTick();
    EXPECT_EQ(AllCalls(), (Calls{"ShutDown", "view /home/u/a.txt", "create /home/u/new", "view /home/u/b.txt",
                                 "create "}))
        << "an empty path is handed on as it is";

    pump.OnRequestTick();
    EXPECT_EQ(AllCalls().size(), 5u) << "empty queues: a tick does nothing";
}

TEST_F(RequestPumpTest, ARequestLeavesItsQueueBeforeItRunsSoATickDuringItsDialogNeverRepeatsIt)
{
    engine.PushViewSnapshotRequest("first");
    engine.PushViewSnapshotRequest("second");
    // The inner tick, run inside the first view, finds "first" already gone and takes "second";
    // nested stops the second view from ticking again.
    int nested = 0;
    handlers.duringView = [&] {
        if (nested++ == 0)
            pump.OnRequestTick();
    };

    pump.OnRequestTick();
    EXPECT_EQ(handlers.calls, (Calls{"view first", "view second"}));
    pump.OnRequestTick();
    EXPECT_EQ(handlers.calls.size(), 2u);
}

TEST_F(RequestPumpTest, AShutDownStaysQueuedWhileAnOperationRuns)
{
    Job job = MakeJob("Docs");
    engine.PushShutdownRequest(LogOffRequest);
    engine.PushViewSnapshotRequest("/home/u/a.txt");
    // While this operation is registered the LogOff stays queued; after RemoveOperation the next
    // tick carries it out.
    BackupOperation record("Full Backup", job, true);
    engine.AddOperation(record);

    pump.OnRequestTick();
    EXPECT_EQ(AllCalls(), Calls{"view /home/u/a.txt"}) << "the other requests go on";
    pump.OnRequestTick();
    EXPECT_TRUE(system.Calls().empty());

    engine.RemoveOperation(record);
    pump.OnRequestTick();
    EXPECT_EQ(AllCalls(), (Calls{"view /home/u/a.txt", "LogOff"}));
}

TEST_F(RequestPumpTest, SnapshotViewsWaitWhileTheCataloguesLoad)
{
    engine.PushViewSnapshotRequest("/home/u/a.txt");
    engine.PushCreateJobRequest("/home/u/new");
    // The hold stops only the view queue; the create request still goes on the first tick.
    pump.HoldSnapshotViews(true);

    pump.OnRequestTick();
    pump.OnRequestTick();
    EXPECT_EQ(handlers.calls, Calls{"create /home/u/new"});

    pump.HoldSnapshotViews(false);
    pump.OnRequestTick();
    EXPECT_EQ(handlers.calls, (Calls{"create /home/u/new", "view /home/u/a.txt"}));
}

TEST_F(RequestPumpTest, OneShadowCopyIsDeletedPerTickInQueueOrder)
{
    for (const char* copy : {"/snap/1", "/snap/2", "/snap/3"})
        engine.PushShadowCopyToDelete(copy);

    // Shadow copies have their own tick; the fourth call finds the queue empty and records
    // nothing.
    pump.OnShadowCopyTick();
    EXPECT_EQ(handlers.calls, Calls{"delete /snap/1"});
    pump.OnShadowCopyTick();
    pump.OnShadowCopyTick();
    pump.OnShadowCopyTick();
    EXPECT_EQ(handlers.calls, (Calls{"delete /snap/1", "delete /snap/2", "delete /snap/3"}));
    pump.OnRequestTick();
    EXPECT_EQ(handlers.calls.size(), 3u) << "the one-second tick leaves shadow copies alone";
}
