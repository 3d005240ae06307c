// The question with memory: when it is asked, what goes on, and what the
// check box "Don't show this again." does to the setting.

#include <gtest/gtest.h>

#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "core/ui/UserQuestions.h"
#include "support/RecordingQuestions.h"
#include "support/TempDirTest.h"

namespace {

using quorvel::test::RecordingQuestions;

// How the remembered setting starts, and how the question is answered; Closed is answered as No.
enum class Stored { Absent, False, True };
enum class Reply { Yes, No, Closed };

// Each test gets a new ConfigManager on the Manager, after the temporary folder is set up, so the
// settings it reads are those it wrote.
class UserQuestionsTest : public quorvel::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        Manager::Instance()->AddConfigManager(new ConfigManager);
    }
};

}  // namespace

TEST_F(UserQuestionsTest, ConfirmWithMemoryAsksOnlyWhenTheSettingIsTrueAndATickedBoxTurnsItOff)
{
    RecordingQuestions questions;
    Installed<UserQuestions> installed(questions);
    for (const Stored stored : {Stored::Absent, Stored::False, Stored::True}) {
        for (const Reply reply : {Reply::Yes, Reply::No, Reply::Closed}) {
            for (const bool ticked : {false, true}) {
                SCOPED_TRACE(testing::Message() << "stored " << static_cast<int>(stored) << " reply "
                                                << static_cast<int>(reply) << " ticked " << ticked);
                ConfigManager* config = Manager::Instance()->GetConfigManager();
                // Each of the 18 combinations gets its own key, such as "Ask210", so a setting
                // written in one pass does not reach another.
                const wxString key = wxString::Format("Ask%d%d%d", static_cast<int>(stored),
                                                      static_cast<int>(reply), ticked);
                if (stored != Stored::Absent)
                    config->SetBool(key, stored == Stored::True);
                questions.asked.clear();
                // A closed box answers as No does.
                questions.answers = {{reply == Reply::Yes, ticked}};

                const bool goesOn = ConfirmWithMemory(key, "Create Full Backup?", "Confirm Selection:");

                // Only a stored true asks; a missing setting goes on unasked. After asking, a
                // ticked box leaves the setting false and an unticked one true; otherwise the
                // stored value stays, and a missing key is never written.
                const bool asked = stored == Stored::True;
                EXPECT_EQ(questions.asked.size(), asked ? 1u : 0u);
                EXPECT_EQ(goesOn, !asked || reply == Reply::Yes);
                bool after = true;
                const bool found = config->GetBool(key, after);
                EXPECT_EQ(found, stored != Stored::Absent);
                EXPECT_EQ(after, asked ? !ticked : stored == Stored::True);
            }
        }
    }
}

// Without any questions installed, the asked question counts as No, the text question gives empty
// text, and the setting stays true.
TEST_F(UserQuestionsTest, WithNoQuestionsInstalledAnAskedQuestionCountsAsNo)
{
    Manager::Instance()->GetConfigManager()->SetBool("AskBackupCreate", true);
    EXPECT_FALSE(ConfirmWithMemory("AskBackupCreate", "Create Full Backup?", "Confirm Selection:"));
    EXPECT_TRUE(UserQuestions::AskTextWithCurrent("Enter a new title: ", "Rename Job", "x").empty());
    bool ask = false;
    Manager::Instance()->GetConfigManager()->GetBool("AskBackupCreate", ask);
    EXPECT_TRUE(ask);
}
