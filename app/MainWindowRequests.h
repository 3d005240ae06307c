#pragma once

#include "jobs/RequestPump.h"

// What the main window's request timers carry out for the requests queued
// by other threads.
class MainWindowRequests : public RequestHandlers {
public:
    void ViewSnapshots(const wxString& filePath) override;
    void CreateJobForPath(const wxString& folderPath) override;
    void DeleteShadowCopy(const wxString& shadowCopy) override;
};
