/*
 * Checks how a BackupAction is read from and written as text. Parse picks the kind from the start
 * of the text and takes the rest as the argument. ToString writes a text that Parse reads back as
 * the same kind and argument. PreBackupRefusal gives a message only for a command that names the
 * new archive. Each test walks a table of cases and streams the input text with every expectation,
 * so a failing row names itself.
 */
#include <gtest/gtest.h>

#include "jobs/BackupAction.h"

using Kind = BackupAction::Kind;

// Each row pairs an input with the kind and argument Parse must give. The later rows show that
// matching goes by prefix and is exact in case and spacing. A trailing word is ignored, while a
// missing space, a leading space or a capital letter gives Unknown.
TEST(BackupActionTextTest, TextsAreRecognisedByTheirBeginning)
{
    const struct {
        const char* text;
        Kind kind;
        const char* argument;
    } cases[] = {
        {"action: shutdown", Kind::ShutDown, ""},
        {"action: logoff", Kind::LogOff, ""},
        {"action: suspend", Kind::Suspend, ""},
        {"action: job:Nightly", Kind::RunJob, "Nightly"},
        {"action: job:Two words: and more", Kind::RunJob, "Two words: and more"},
        {"action: command:/usr/bin/sync -qvsource", Kind::Command, "/usr/bin/sync -qvsource"},
        // Only the beginning counts; the character after the prefix of a job
        // or command is passed over whatever it is.
        {"action: jobXNightly", Kind::RunJob, "Nightly"},
        {"action: job", Kind::RunJob, ""},
        {"action: commandX ls", Kind::Command, " ls"},
        {"action: shutdown now", Kind::ShutDown, ""},
        {"action: suspended", Kind::Suspend, ""},
        {"action: logoffs", Kind::LogOff, ""},
        // Anything else does nothing.
        {"", Kind::Unknown, ""},
        {"Action: shutdown", Kind::Unknown, ""},
        {"action:shutdown", Kind::Unknown, ""},
        {"action: reboot", Kind::Unknown, ""},
        {" action: logoff", Kind::Unknown, ""},
        {"action: jo", Kind::Unknown, ""},
    };
    // A row such as "action: jobXNightly" gives RunJob with "Nightly", since one character after
    // the prefix is dropped whatever it is.
    for (const auto& c : cases) {
        const BackupAction action = BackupAction::Parse(c.text);
        EXPECT_EQ(action.GetKind(), c.kind) << c.text;
        EXPECT_EQ(action.GetArgument(), c.argument) << c.text;
    }
}

// ToString is checked twice: against the exact text, and by parsing it back to the same kind and
// argument. A title or command holding ": " or quotes survives, because all text after the prefix
// is the argument.
TEST(BackupActionTextTest, WrittenTextsReadBackAsTheSameAction)
{
    const struct {
        BackupAction action;
        const char* text;
    } cases[] = {
        {BackupAction::ShutDown(), "action: shutdown"},
        {BackupAction::LogOff(), "action: logoff"},
        {BackupAction::Suspend(), "action: suspend"},
        {BackupAction::RunJob("Photos: daily"), "action: job:Photos: daily"},
        {BackupAction::Command("rsync -a '-qvsource' \"x y\""), "action: command:rsync -a '-qvsource' \"x y\""},
        {BackupAction::Command(""), "action: command:"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.action.ToString(), c.text);
        const BackupAction back = BackupAction::Parse(c.action.ToString());
        EXPECT_EQ(back.GetKind(), c.action.GetKind()) << c.text;
        EXPECT_EQ(back.GetArgument(), c.action.GetArgument()) << c.text;
    }
    // An Unknown action writes an empty string, not an action text.
    EXPECT_EQ(BackupAction::Parse("nonsense").ToString(), "");
}

// The refusal comes whenever "-qvfile" appears anywhere in a command's argument, even inside
// "x--qvfilesuffix". Other placeholders, a job titled with it and kinds other than command give an
// empty refusal.
TEST(BackupActionTextTest, OnlyACommandNamingTheNewArchiveIsRefusedBeforeABackup)
{
    const wxString refusal = "The switch \"-qvfile\" is not valid for pre-backup actions.";
    EXPECT_EQ(BackupAction::Parse("action: command:cp -qvfile /media/usb/").PreBackupRefusal(), refusal);
    EXPECT_EQ(BackupAction::Parse("action: command:x--qvfilesuffix").PreBackupRefusal(), refusal);
    EXPECT_EQ(BackupAction::Parse("action: command:cp -qvsource -qvdestination").PreBackupRefusal(), "");
    EXPECT_EQ(BackupAction::Parse("action: job:-qvfile").PreBackupRefusal(), "");
    EXPECT_EQ(BackupAction::Parse("action: shutdown").PreBackupRefusal(), "");
}
