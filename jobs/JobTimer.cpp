#include "jobs/JobTimer.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/GuiThread.h"
#include "core/InterfaceManager.h"
#include "core/ui/BackupLauncher.h"
#include "core/ui/Clock.h"
#include "core/ui/MainWindowView.h"
#include "engine/BackupEngine.h"
#include "jobs/JobListRow.h"
#include "jobs/JobManager.h"
#include "jobs/ScheduleCalculator.h"

namespace {

// A timer interval: never 0 (which would fire at once, again and again) and
// within the toolkit's signed 32-bit milliseconds.
int ClampedInterval(int64_t milliseconds)
{
    return static_cast<int>(std::clamp<int64_t>(milliseconds, 1000, INT_MAX));
}

// The main window is looked up without creating an InterfaceManager, so
// that a timer firing after the window went touches nothing.
void ShowNextBackup(const Job& job, const wxDateTime& now)
{
    MainWindowView* window = InterfaceManager::MainFrame();
    if (!window)
        return;
    window->SetJobCellText(BackupEngine::GetBackupTypeName(job.GetNextBackupType(now)), job.GetTitle(),
                           MainWindowView::NextBackupTypeColumn);
    window->SetJobValueCell(job.GetNextBackupText(now), NextBackupSortValue(job, now), job.GetTitle(),
                            MainWindowView::NextBackupColumn);
}

}  // namespace

JobTimer::JobTimer(const Job& job) : job(job)
{
}

JobTimer::~JobTimer() = default;

std::shared_ptr<JobTimer> JobTimer::Create(const Job& job)
{
    return std::shared_ptr<JobTimer>(new JobTimer(job), [](JobTimer* timer) {
        if (IsGuiThread())
            delete timer;
        else
            PostToGuiThread([timer] { delete timer; });
    });
}

// wx's own timer loop (the console one of the tests and tools) counts an
// interval in microseconds in 32 bits, so a wait over about 35 minutes
// overflows there. A far due time is reached in steps instead: a step that
// ends before the due time only re-arms (Notify).
constexpr int kLongestStep = 30 * 60 * 1000;

bool JobTimer::Arm(int milliseconds, bool oneShot)
{
    if (milliseconds < 0)
        milliseconds = requestedInterval;
    if (!wxTimer::Start(std::min(milliseconds, kLongestStep), oneShot))
        return false;
    requestedInterval = milliseconds;
    return true;
}

bool JobTimer::Start(int milliseconds, bool oneShot)
{
    const wxDateTime armedAt = WholeSeconds(Clock::CurrentTime());
    if (!Arm(milliseconds, oneShot))
        return false;
    dueTime = AddMilliseconds(armedAt, requestedInterval);
    return true;
}

void JobTimer::Notify()
{
    Stop();
    const wxDateTime firedAt = Clock::CurrentTime();
    if (dueTime.IsValid() && firedAt < dueTime) {
        ArmForRestOfWait(firedAt);
        return;
    }
    const Job listed = JobManager::Instance()->FindJob(job);
    if (listed.IsDisabled())
        return;
    StartDueBackup(listed);
    // Counted from after the start, so that a backup the engine refused is
    // not tried again before its next due time.
    const wxDateTime now = Clock::CurrentTime();
    ShowNextBackup(listed, now);
    ArmForNextBackup(listed, now);
}

// Keeps the kind and the due time; only the wait is shortened.
void JobTimer::ArmForRestOfWait(const wxDateTime& now)
{
    const int64_t remaining = (dueTime - now).GetMilliseconds().GetValue();
    Arm(ClampedInterval(remaining), wxTIMER_CONTINUOUS);
}

void JobTimer::StartDueBackup(const Job& listed) const
{
    switch (backupType) {
    case BackupTypeFull:
    case BackupTypeDifferential:
    case BackupTypeIncremental:
        BackupLauncher::StartBackupWithCurrent(listed, backupType);
        break;
    default:
        break;
    }
}

void JobTimer::ArmForNextBackup(const Job& listed, const wxDateTime& now)
{
    const int32_t seconds = listed.GetSecondsToNextBackup(now);
    const BackupType next = listed.GetNextBackupType(now);
    if (listed.GetTimer().get() == this) {
        // Armed through the listed job, which also hands this timer a fresh
        // copy of it: an edited job is backed up as it now is.
        Job copy(listed);
        copy.StartTimer(seconds, next);
        return;
    }
    // No listed job drives this timer (its own copy was used): re-armed as is.
    backupType = next;
    if (next != BackupTypeNone)
        Start(ClampedInterval(seconds * int64_t{1000}));
}
