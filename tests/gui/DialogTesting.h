#pragma once

// Helpers for tests that drive the program's dialogs as the user would.

#include <gtest/gtest.h>

#include <functional>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>

// Modal dialogs that a test does not expect fail the test and are answered
// Cancel instead of being shown (a shown one would wait forever).
#define wxTEST_DIALOG_HOOK_CLASS StrictModalHook
#include <wx/testing.h>

#include "support/TempDirTest.h"
#include "support/UnexpectedDialogs.h"

class StrictModalHook : public wxTestingModalHook {
public:
    using wxTestingModalHook::wxTestingModalHook;

protected:
    int Enter(wxDialog* dialog) override
    {
        const int answer = wxTestingModalHook::Enter(dialog);
        return answer == wxID_NONE ? wxID_CANCEL : answer;
    }
    void ReportFailure(const wxString& message) override { ADD_FAILURE() << message; }
};

namespace quorvel::test {

inline void FailOnWxAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                           const wxString& message)
{
    ADD_FAILURE() << "wx assertion " << condition << " (" << message << ") in " << function << " at " << file << ":"
                  << line;
}

// A wx assertion fails the test instead of showing a dialog.
class DialogTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        previousAssertHandler = wxSetAssertHandler(&FailOnWxAssert);
    }
    void TearDown() override
    {
        wxTheApp->ProcessIdle();
        wxSetAssertHandler(previousAssertHandler);
        TempDirTest::TearDown();
    }

private:
    wxAssertHandler_t previousAssertHandler = nullptr;
};

// Presses `button` as a click would.
inline void Press(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// Presses Escape in `focused` as the toolkit reports the key first: to the
// window's dialog, which may take it before any control does.
inline void PressEscape(wxWindow* focused)
{
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(focused);
    focused->ProcessWindowEvent(key);
}

// Shows `dialog` modally and runs `whileShown` inside its modal loop; a
// dialog that `whileShown` left open fails the test and is ended with
// wxID_ABORT. Returns what ShowModal() returned.
inline int RunModal(wxDialog& dialog, const std::function<void()>& whileShown)
{
    const ModalOnPurpose shownByTheTest(dialog);
    dialog.CallAfter([&dialog, whileShown] {
        whileShown();
        if (dialog.IsModal()) {
            ADD_FAILURE() << "the dialog \"" << dialog.GetTitle() << "\" is still open";
            dialog.EndModal(wxID_ABORT);
        }
    });
    return dialog.ShowModal();
}

}  // namespace quorvel::test
