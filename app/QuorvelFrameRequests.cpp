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
    // A close asked while a request's window is open waits for it.
    const RunningCommand serving;
    m_requestPump->OnRequestTick();
}

void QuorvelFrame::ServeRequestsBeforeClosing()
{
    const RunningCommand serving;
    m_requestPump->ServeWindowRequests();
}
