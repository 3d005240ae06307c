/*
 * Asks a confirmation only when its setting is on, and turns a ticked "Don't show this again."
 * into switching that setting off.
 */
#include "core/ui/UserQuestions.h"

#include "core/ConfigManager.h"
#include "core/Manager.h"

bool ConfirmWithMemory(const wxString& settingKey, const wxString& question, const wxString& caption)
{
    ConfigManager* config = Manager::Instance()->GetConfigManager();
    bool ask = false;
    config->GetBool(settingKey, ask);
    if (!ask)
        return true;
    const UserQuestions::Answer answer = UserQuestions::AskWithCheckBoxWithCurrent(question, caption);
    if (answer.dontShowAgain)
        config->SetBool(settingKey, false);
    return answer.yes;
}
