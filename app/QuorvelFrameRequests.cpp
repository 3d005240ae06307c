// The request timers: what other threads queued for the GUI thread.

#include "app/QuorvelFrame.h"
#include "gui/RunningCommand.h"
#include "jobs/RequestPump.h"

void QuorvelFrame::OnShadowCopyTimer(wxTimerEvent& /*event*/)
{
    m_requestPump->OnShadowCopyTick();
}

void QuorvelFrame::OnRequestTimer(wxTimerEvent& /*event*/)
{
    // The requests open windows of their own, whose keys and clicks a
    // command holding the input would drop: they stay queued until it is
    // done.
    if (RunningCommand::Any())
        return;
    m_requestPump->OnRequestTick();
}
