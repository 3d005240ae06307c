// Shows one of Quorvel's dialogs with sample data and saves a picture of it
// as a PNG file, then exits:
//
//     xvfb-run -a build/tools/show-dialog NAME OUT.png
//
// NAME is one of: day-selector, day-selector-snapshots, backups-list,
// backups-list-snapshots, splash, question. The sample backups fall on today and on days
// around it, so that the calendar opens on highlighted days.
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/richmsgdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/SplashScreen.h"
#include "core/ui/BackupDays.h"
#include "gui/dialogs/AvailableBackupsDialog.h"
#include "gui/dialogs/BackupSelectorDialog.h"
#include "gui/dialogs/UserQuestionDialogs.h"
#include "jobs/Job.h"

namespace {

BackupCatalogue SampleBackups()
{
    const wxDateTime today = wxDateTime::Today();
    BackupCatalogue backups;
    const auto add = [&](const wxDateTime& when, const wxString& kind, const wxString& name) {
        backups[when] = {"/home/user/Backups/Quorvel/Documents/" + name + when.Format("%Y-%m-%d-%H-%M-%S") + ".zip",
                         kind};
    };
    add(today - wxDateSpan::Days(9) + wxTimeSpan::Hours(9), "Full", "_fDocuments_");
    add(today - wxDateSpan::Days(3) + wxTimeSpan::Hours(12), "Differential", "_dDocuments_");
    add(today + wxTimeSpan::Hours(9), "Full", "_fDocuments_");
    add(today + wxTimeSpan(17, 30, 5), "Incremental", "_iDocuments_");
    add(today + wxTimeSpan(21, 2, 44), "Incremental", "_iDocuments_");
    return backups;
}

// Copies what the screen shows of `window` into a PNG file.
bool SavePicture(wxWindow* window, const wxString& path)
{
    const wxRect area = window->GetScreenRect();
    wxBitmap picture(area.GetWidth(), area.GetHeight());
    wxMemoryDC memory(picture);
    wxScreenDC screen;
    memory.Blit(0, 0, area.GetWidth(), area.GetHeight(), &screen, area.GetX(), area.GetY());
    memory.SelectObject(wxNullBitmap);
    return picture.ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG);
}

// Prints each control's place, and a warning where a control gets less than
// it needs or leaves its parent's area.
void ReportLayout(wxWindow* window, int depth = 0)
{
    for (wxWindow* child : window->GetChildren()) {
        const wxRect rect = child->GetRect();
        const wxSize best = child->GetBestSize();
        const wxSize room = window->GetClientSize();
        // What a sizer gave the control (a calendar spreads it over its parts).
        wxSizer* sizer = child->GetContainingSizer();
        wxSizerItem* item = sizer ? sizer->GetItem(child) : nullptr;
        const wxSize given = item ? item->GetSize() : rect.GetSize();
        const bool small = given.GetWidth() < best.GetWidth() || given.GetHeight() < best.GetHeight();
        const bool outside = rect.GetRight() >= room.GetWidth() || rect.GetBottom() >= room.GetHeight() ||
                             rect.GetLeft() < 0 || rect.GetTop() < 0;
        std::printf("%*s%s \"%s\" at %d,%d size %dx%d (best %dx%d)%s%s\n", depth * 2, "",
                    static_cast<const char*>(wxString(child->GetClassInfo()->GetClassName()).utf8_str()),
                    static_cast<const char*>(child->GetLabel().utf8_str()), rect.GetX(), rect.GetY(),
                    rect.GetWidth(), rect.GetHeight(), best.GetWidth(), best.GetHeight(),
                    small ? "  SMALLER THAN NEEDED" : "", outside ? "  OUTSIDE ITS PARENT" : "");
        ReportLayout(child, depth + 1);
    }
}

class ShowDialogApp : public wxApp {
public:
    bool OnInit() override
    {
        if (argc != 3) {
            std::fprintf(stderr, "usage: show-dialog NAME OUT.png\n");
            return false;
        }
        wxInitAllImageHandlers();
        const wxString name = argv[1];
        output = argv[2];
        backups = SampleBackups();
        const bool snapshots = name.EndsWith("-snapshots");
        if (name.StartsWith("day-selector")) {
            dialog = new BackupSelectorDialog(nullptr, BackupDays::DatesOf(backups), snapshots);
        } else if (name.StartsWith("backups-list")) {
            auto* list = new AvailableBackupsDialog(nullptr, &backups, wxDateTime::Today(), snapshots);
            dialog = list;
        } else if (name == "splash") {
            dialog = new SplashScreen(nullptr);
        } else if (name == "question") {
            // A message box builds its controls when it is shown modally.
            dialog = UserQuestionDialogs::NewQuestionDialog(nullptr, "Create Full Backup?", "Confirm Selection:");
            modal = true;
        } else {
            std::fprintf(stderr, "unknown dialog: %s\n", static_cast<const char*>(name.utf8_str()));
            return false;
        }
        if (modal)
            CallAfter([this] { dialog->ShowModal(); });
        else
            dialog->Show();
        // The pointer rests on the middle of the screen, where a tool tip
        // would hide part of the dialog in the picture.
        CallAfter([] { wxUIActionSimulator().MouseMove(0, 0); });
        // Give the window time to be mapped and drawn before the picture.
        timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Finish(); });
        timer.StartOnce(1500);
        return true;
    }

    int OnExit() override { return result; }

private:
    void Finish()
    {
        dialog->Update();
        std::printf("%s: client %dx%d\n", static_cast<const char*>(dialog->GetTitle().utf8_str()),
                    dialog->GetClientSize().GetWidth(), dialog->GetClientSize().GetHeight());
        ReportLayout(dialog);
        if (!SavePicture(dialog, output)) {
            std::fprintf(stderr, "could not save %s\n", static_cast<const char*>(output.utf8_str()));
            result = 1;
        }
        if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
        dialog->Destroy();
        ExitMainLoop();
    }

    BackupCatalogue backups;
    wxDialog* dialog = nullptr;
    bool modal = false;
    wxString output;
    wxTimer timer;
    int result = 0;
};

}  // namespace

wxIMPLEMENT_APP(ShowDialogApp);
