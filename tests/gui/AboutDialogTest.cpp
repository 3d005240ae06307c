/*
 * Tests the about dialog: the first test opens it modally over a parent frame and, from inside the
 * running modal loop, checks its notebook pages, version label, logo, credit links and default
 * button, then presses Ok to end the loop. The second test walks the dialog's whole window tree
 * and checks that the labels of link rows are absent while the build's home and social addresses
 * are empty. TestAbout only lifts protected members of the base into public reach so the tests can
 * read them.
 */
#include "DialogTesting.h"

#include <functional>
#include <vector>

#include <wx/frame.h>
#include <wx/stattext.h>

#include "DialogLayout.h"
#include "core/AppConstants.h"
#include "gui/dialogs/AboutDialog.h"

using quorvel::test::Press;
using quorvel::test::RunModal;

namespace {

class TestAbout : public AboutDialog {
public:
    using AboutDialog::AboutDialog;
    using AboutDialogBase::m_creditLinks;
    using AboutDialogBase::m_homePageLink;
    using AboutDialogBase::m_socialLink;
    using AboutDialogBase::m_logoBitmap;
    using AboutDialogBase::m_notebook;
    using AboutDialogBase::m_okButton;
    using AboutDialogBase::m_versionText;
};

class AboutDialogTest : public quorvel::test::DialogTest {};

}  // namespace

TEST_F(AboutDialogTest, OpensOnTheAboutPageWithTheVersionAndEndsWithOk)
{
    wxFrame parent(nullptr, wxID_ANY, "main");
    TestAbout about(&parent);
    EXPECT_EQ(about.GetTitle(), "About Quorvel");
    EXPECT_EQ(about.GetParent(), &parent);

    // RunModal runs the lambda while the dialog is modal. Pressing Ok at its end is what closes
    // the loop, and the id of that button comes back as the result checked after it.
    const int result = RunModal(about, [&] {
        EXPECT_EQ(about.m_notebook->GetSelection(), 0);
        EXPECT_EQ(about.m_notebook->GetPageText(0), "About");
        EXPECT_EQ(about.m_notebook->GetPageText(1), "Credits");
        // The label joins the full version text and the compile date that __DATE__ gives, with " -
        // " between them.
        EXPECT_EQ(about.m_versionText->GetLabel(), AppConstants::FullVersionText + " - " + __DATE__);
        EXPECT_TRUE(about.m_versionText->GetLabel().StartsWith("2.5.4594 Rev: 14709  - "));
        // This build has no web addresses: no link row that leads nowhere.
        EXPECT_EQ(about.m_homePageLink, nullptr);
        EXPECT_EQ(about.m_socialLink, nullptr);
        EXPECT_TRUE(about.m_logoBitmap->GetBitmap().IsOk()) << "the program's logo";
        EXPECT_EQ(about.m_logoBitmap->GetBitmap().GetWidth(), 128);
        // Each credit link must show its own address as its tool tip.
        for (wxHyperlinkCtrl* link : about.m_creditLinks)
            EXPECT_EQ(link->GetToolTipText(), link->GetURL());
        // Enter presses "Ok".
        EXPECT_EQ(about.GetDefaultItem(), about.m_okButton);
        quorvel::test::ExpectNothingClippedOrOverlapping(about);
        Press(about.m_okButton);
    });
    EXPECT_EQ(result, wxID_OK);
}

// What the user sees: no label of a link row where this build has no link.
TEST_F(AboutDialogTest, ShowsNoLinkLabelsWithoutTheirLinks)
{
    wxFrame parent(nullptr, wxID_ANY, "main");
    TestAbout about(&parent);
    // This test only holds for builds whose two addresses are both empty. With either one set, it
    // stops here instead of failing on labels that such a build would show.
    ASSERT_TRUE(AppConstants::HomePageUrl.empty() && AppConstants::SocialPageUrl.empty())
        << "a build with web addresses: the rows are shown";
    std::vector<wxString> labels;
    // The lambda is held in a std::function so that it can call itself. It collects every static
    // text at any depth, because labels can sit inside notebook pages and panels and not only
    // directly under the dialog.
    std::function<void(wxWindow*)> collect = [&](wxWindow* window) {
        for (wxWindow* child : window->GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                labels.push_back(text->GetLabel());
            collect(child);
        }
    };
    collect(&about);
    // An empty list would pass every check below without showing anything, so at least one label
    // must have been found.
    ASSERT_FALSE(labels.empty());
    for (const wxString& label : labels) {
        EXPECT_NE(label, "Web:");
        EXPECT_NE(label, "Like Quorvel?");
    }
}
