// The request timers: what other threads queued for the GUI thread.

#include "app/QuorvelFrame.h"
#include "jobs/RequestPump.h"

void QuorvelFrame::OnShadowCopyTimer(wxTimerEvent& /*event*/)
{
    m_requestPump->OnShadowCopyTick();
}

void QuorvelFrame::OnRequestTimer(wxTimerEvent& /*event*/)
{
    m_requestPump->OnRequestTick();
}
