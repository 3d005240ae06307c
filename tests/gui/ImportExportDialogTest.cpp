// The picker of jobs to import or export, driven as a user would: rows
// ticked and cleared, OK, Cancel and the close box.

#include <gtest/gtest.h>

#include <vector>

#include <wx/checklst.h>

#include "DialogTesting.h"
#include "gui/dialogs/ImportExportDialog.h"

using quorvel::test::Press;
using quorvel::test::RunModal;

namespace {

class PickerUnderTest : public ImportExportDialog {
public:
    using ImportExportDialog::ImportExportDialog;
    using ImportExportDialogBase::m_cancelButton;
    using ImportExportDialogBase::m_hintText;
    using ImportExportDialogBase::m_jobsList;
    using ImportExportDialogBase::m_okButton;
};

wxArrayString Titles(std::initializer_list<const char*> titles)
{
    wxArrayString result;
    for (const char* title : titles)
        result.Add(title);
    return result;
}

std::vector<int> Vector(const wxArrayInt& array)
{
    return std::vector<int>(array.begin(), array.end());
}

std::vector<wxString> Rows(const wxCheckListBox& list)
{
    std::vector<wxString> rows;
    for (unsigned i = 0; i < list.GetCount(); ++i)
        rows.push_back(list.GetString(i));
    return rows;
}

class ImportExportDialogTest : public quorvel::test::DialogTest {};

TEST_F(ImportExportDialogTest, ListsTheTitlesUntickedWithoutAParentAndTheHintOfItsDirection)
{
    wxDialog parent(nullptr, wxID_ANY, "parent");
    wxArrayInt selections;
    for (bool import : {true, false}) {
        PickerUnderTest picker(&parent, Titles({"Alpha", "Beta", "Alpha"}), &selections, import);
        EXPECT_EQ(picker.GetTitle(), "Quorvel Job Import/Exporter");
        EXPECT_EQ(picker.GetParent(), nullptr);
        EXPECT_EQ(picker.m_hintText->GetLabel(),
                  import ? "Select which jobs to import:" : "Select which jobs to export:");
        EXPECT_EQ(Rows(*picker.m_jobsList), (std::vector<wxString>{"Alpha", "Beta", "Alpha"}))
            << "the same title twice gives two rows";
        for (unsigned i = 0; i < picker.m_jobsList->GetCount(); ++i)
            EXPECT_FALSE(picker.m_jobsList->IsChecked(i));
    }
}

TEST_F(ImportExportDialogTest, OkReturnsThePositionsOfTheTickedRowsOnly)
{
    wxArrayInt selections;
    selections.Add(7);
    PickerUnderTest picker(nullptr, Titles({"Alpha", "Beta", "Gamma", "Delta"}), &selections, true);
    const int result = RunModal(picker, [&] {
        picker.m_jobsList->Check(2);
        picker.m_jobsList->Check(0);
        // Ticked, then cleared again: left out.
        picker.m_jobsList->Check(1);
        picker.m_jobsList->Check(1, false);
        // Highlighted without its box ticked: left out.
        picker.m_jobsList->SetSelection(3);
        Press(picker.m_okButton);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(Vector(selections), (std::vector<int>{0, 2})) << "what the array held before is replaced";
}

TEST_F(ImportExportDialogTest, OkWithNothingTickedOrNoTitlesReturnsAnEmptyArray)
{
    for (const wxArrayString& titles : {Titles({"Alpha", "Beta"}), Titles({})}) {
        wxArrayInt selections;
        selections.Add(1);
        PickerUnderTest picker(nullptr, titles, &selections, false);
        EXPECT_EQ(picker.m_jobsList->GetCount(), titles.size());
        EXPECT_EQ(RunModal(picker, [&] { Press(picker.m_okButton); }), wxID_OK);
        EXPECT_TRUE(selections.empty());
    }
}

TEST_F(ImportExportDialogTest, CancelEscapeAndTheCloseBoxLeaveTheArrayAsItWas)
{
    enum class Way { Cancel, Escape, CloseBox };
    for (Way way : {Way::Cancel, Way::Escape, Way::CloseBox}) {
        SCOPED_TRACE(static_cast<int>(way));
        wxArrayInt selections;
        selections.Add(5);
        PickerUnderTest picker(nullptr, Titles({"Alpha", "Beta"}), &selections, true);
        const int result = RunModal(picker, [&] {
            picker.m_jobsList->Check(1);
            if (way == Way::Cancel) {
                Press(picker.m_cancelButton);
            } else if (way == Way::Escape) {
                wxKeyEvent escape(wxEVT_CHAR_HOOK);
                escape.m_keyCode = WXK_ESCAPE;
                escape.SetEventObject(picker.m_jobsList);
                picker.m_jobsList->ProcessWindowEvent(escape);
            } else {
                picker.Close();
            }
        });
        EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_EQ(Vector(selections), std::vector<int>{5});
    }
}

}  // namespace
