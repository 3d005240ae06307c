// A modal dialog that the running test does not expect fails the test and
// is answered Cancel instead of waiting, shown, for an answer.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include "DialogTesting.h"

namespace {

class UnexpectedDialogsTest : public quorvel::test::DialogTest {};

}  // namespace

TEST_F(UnexpectedDialogsTest, AModalDialogNoTestExpectsFailsTheTestAndIsAnsweredCancel)
{
    wxDialog dialog(nullptr, wxID_ANY, "Unasked");
    // Shown, the dialog would wait for its answer: it is ended from inside
    // its loop, a failure of its own.
    dialog.CallAfter([&dialog] {
        if (dialog.IsModal())
            dialog.EndModal(wxID_ABORT);
    });
    int answer = wxID_NONE;
    EXPECT_NONFATAL_FAILURE(answer = dialog.ShowModal(), "A dialog \"Unasked\"");
    EXPECT_EQ(answer, wxID_CANCEL);
    if (HasFailure())
        return;

    wxMessageDialog box(nullptr, "Please select a backup job.", "Quorvel", wxOK | wxICON_EXCLAMATION);
    EXPECT_NONFATAL_FAILURE(answer = box.ShowModal(),
                            "A message box \"Please select a backup job.\" was shown unexpectedly");
    EXPECT_EQ(answer, wxID_CANCEL);
}
