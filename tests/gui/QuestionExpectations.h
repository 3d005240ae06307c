#pragma once

// Answers, through wx's testing hook, the dialogs that the program's
// questions and messages show. Each checks the text it was shown.

#include <gtest/gtest.h>

#include <wx/msgdlg.h>
#include <wx/richmsgdlg.h>
#include <wx/textdlg.h>

#include "DialogTesting.h"

namespace quorvel::test {

// The question with memory: answered with `button`, the check box
// "Don't show this again." ticked or not.
class ExpectQuestion : public wxExpectModalBase<wxRichMessageDialog, ExpectQuestion> {
public:
    ExpectQuestion(const wxString& question, int button, bool tick = false)
        : question(question), button(button), tick(tick)
    {
    }

protected:
    int OnInvoked(wxRichMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage(), question);
        EXPECT_EQ(dialog->GetCheckBoxText(), "Don't show this again.");
        EXPECT_FALSE(dialog->IsCheckBoxChecked()) << "the box starts clear";
        dialog->ShowCheckBox(dialog->GetCheckBoxText(), tick);
        return button;
    }

private:
    wxString question;
    int button;
    bool tick;
};

// A message box with only OK, its text and caption checked.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
public:
    ExpectMessage(const wxString& text, const wxString& caption = "Quorvel") : text(text), caption(caption) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage(), text);
        EXPECT_EQ(dialog->GetTitle(), caption);
        return wxID_OK;
    }

private:
    wxString text;
    wxString caption;
};

// The text-entry box: `answer` typed and OK pressed, or cancelled when
// `cancel`.
class ExpectTextEntry : public wxExpectModalBase<wxTextEntryDialog, ExpectTextEntry> {
public:
    explicit ExpectTextEntry(const wxString& answer, bool cancel = false) : answer(answer), cancel(cancel) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override
    {
        if (cancel)
            return wxID_CANCEL;
        dialog->SetValue(answer);
        return wxID_OK;
    }

private:
    wxString answer;
    bool cancel;
};

}  // namespace quorvel::test
