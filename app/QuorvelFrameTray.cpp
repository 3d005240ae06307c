// The notification-area icon that the main window owns.

#include "app/QuorvelFrame.h"
#include "app/TaskBarIcon.h"

void QuorvelFrame::SetUpTrayIcon()
{
    m_taskBarIcon = new TaskBarIcon();
    m_taskBarIcon->SetMainFrame(this);
    m_taskBarIcon->ShowTrayIcon("Quorvel");
}

void QuorvelFrame::DeleteTrayIcon()
{
    delete m_taskBarIcon;
    m_taskBarIcon = nullptr;
}
