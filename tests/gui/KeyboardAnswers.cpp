/*
 * Answers dialogs of one title with a queue of keys, one key per opened dialog. The allowance
 * records each newly opened matching dialog and when it opened. A 20 ms timer then presses the
 * next key once that dialog holds the display's focus or the wait limit passes. A close-button key
 * asks to close instead, and fails the test if the dialog outlives the limit.
 */
#include "KeyboardAnswers.h"

#include <utility>

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include "ForeignFocus.h"
#include "ManagedWindows.h"
#include "gui/DialogEnd.h"
#include "support/WaitLimits.h"

namespace quorvel::test {

KeyboardAnswers::KeyboardAnswers(const wxString& title, std::vector<Key> keys)
    : keys(std::move(keys)),
      allowance([this, title](const wxDialog& dialog) {
          if (dialog.GetTitle() != title)
              return false;
          // The toolkit's rich message box enters twice.
          if (opened.empty() || opened.back() != &dialog) {
              opened.emplace_back(const_cast<wxDialog*>(&dialog));
              waitingSince = std::chrono::steady_clock::now();
          }
          return true;
      })
{
    answering.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { AnswerNext(); });
    answering.Start(20);
}

KeyboardAnswers::~KeyboardAnswers()
{
    answering.Stop();
}

void KeyboardAnswers::AnswerNext()
{
    if (closing && std::chrono::steady_clock::now() - closedAt >= EventWaitLimit()) {
        ADD_FAILURE() << "the dialog \"" << closing->GetTitle() << "\" stayed open after its close button";
        // Clearing closing through exchange reports the failure only once.
        CancelShownDialog(*std::exchange(closing, nullptr));
        return;
    }
    // The answer count indexes both keys and opened; after two answers, key 2 waits for a third
    // dialog.
    const size_t answered = tookTheKeyboard.size();
    if (answered >= keys.size() || opened.size() <= answered || !opened[answered])
        return;
    const bool holds = HoldsTheDisplaysFocus(*opened[answered]);
    // An unfocused dialog is still answered after the limit, recorded as false.
    if (!holds && std::chrono::steady_clock::now() - waitingSince < EventWaitLimit())
        return;
    tookTheKeyboard.push_back(holds);
    if (keys[answered].code == kCloseButton) {
        EXPECT_TRUE(AskToCloseAsTheWindowManagerDoes(*opened[answered]));
        closing = opened[answered];
        closedAt = std::chrono::steady_clock::now();
        return;
    }
    wxUIActionSimulator().Char(keys[answered].code, keys[answered].modifiers);
}

}  // namespace quorvel::test
