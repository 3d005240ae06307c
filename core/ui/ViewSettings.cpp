/*
 * Copies the main window's look flags from the settings store into a ViewSettings value, one key
 * for each field.
 */
#include "core/ui/ViewSettings.h"

#include "core/ConfigManager.h"

ViewSettings ViewSettings::Read(const ConfigManager& config)
{
    // Every field starts off and is changed only by a key the store holds, so a setting that was
    // never stored reads as off.
    ViewSettings view;
    config.GetBool("AlwaysOnTop", view.alwaysOnTop);
    config.GetBool("MarkOddEvenRows", view.markOddEvenRows);
    config.GetBool("ShowJobsManager", view.showJobsManager);
    config.GetBool("ShowBackupsManager", view.showBackupsManager);
    config.GetBool("ShowNavigation", view.showNavigation);
    config.GetBool("ShowStatusBar", view.showStatusBar);
    config.GetBool("ShowCreateToolbar", view.showCreateToolbar);
    config.GetBool("ShowManageToolbar", view.showManageToolbar);
    config.GetBool("ShowBackupsToolbar", view.showBackupsToolbar);
    return view;
}
