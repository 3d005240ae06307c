#pragma once

// Carries out, on the GUI thread, the requests that other threads queue in
// the backup engine: one shut-down or log-off, one snapshot view and one job
// creation per one-second tick, and one shadow-copy deletion per
// five-minute tick. Every request is taken off its queue before it is
// carried out, so a request whose dialog is still open when the next tick
// comes is never carried out twice.

#include <wx/string.h>

class BackupEngine;

// What the requests become; the main window carries them out.
class RequestHandlers {
public:
    virtual void ViewSnapshots(const wxString& filePath) = 0;
    virtual void CreateJobForPath(const wxString& folderPath) = 0;
    // Runs the shadow-copy helper that deletes the shadow copy. Nothing is
    // retried when it cannot start.
    virtual void DeleteShadowCopy(const wxString& shadowCopy) = 0;

protected:
    ~RequestHandlers() = default;
};

class RequestPump {
public:
    RequestPump(BackupEngine& engine, RequestHandlers& handlers) : engine(engine), handlers(handlers) {}

    // The one-second tick, in this order: a queued shut-down or log-off
    // (carried out only once no operation runs and no worker is still
    // writing; until then it stays queued), then one snapshot view, then
    // one job creation.
    void OnRequestTick();

    // Before the main window closes: every queued snapshot view and job
    // creation, so that none that came before the close is lost.
    void ServeWindowRequests();

    // The five-minute tick: one queued shadow copy is deleted.
    void OnShadowCopyTick();

    // While the jobs' catalogues are being loaded, snapshot views stay
    // queued: a view taken now would find a job's backups not yet read.
    void HoldSnapshotViews(bool hold) { holdSnapshotViews = hold; }

private:
    BackupEngine& engine;
    RequestHandlers& handlers;
    bool holdSnapshotViews = false;
};
