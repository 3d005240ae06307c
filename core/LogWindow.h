#pragma once

// A job's live log window as the code below the windows sees it. Made by the
// WindowFactory that the GUI registers and owned by the InterfaceManager.
// GUI thread only.
class LogWindow {
public:
    // Destroys the window the GUI library's deferred way; the object must not
    // be used afterwards.
    virtual void DestroyWindow() = 0;

protected:
    ~LogWindow() = default;
};
