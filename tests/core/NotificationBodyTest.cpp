#include <gtest/gtest.h>

#include "core/ui/NotificationBody.h"

// Markup's own characters are written as entities for a server that reads
// markup, and only for one; every other character stays as it is.
TEST(NotificationBodyTest, MarkupsCharactersAreEntitiesWhereTheServerReadsMarkup)
{
    const struct {
        wxString text;
        wxString forMarkup;
    } cases[] = {
        {"Job: \"Photos\" Full Backup Creation Completed Successfully.",
         "Job: \"Photos\" Full Backup Creation Completed Successfully."},
        {"the destination \"/mnt/g_a\\b&<\\xE9/\" does not exist",
         "the destination \"/mnt/g_a\\b&amp;&lt;\\xE9/\" does not exist"},
        {"<b>bold</b> & 'quoted' &amp;", "&lt;b&gt;bold&lt;/b&gt; &amp; 'quoted' &amp;amp;"},
        {wxString::FromUTF8("Sauvegarde terminée ✓\nsecond line"),
         wxString::FromUTF8("Sauvegarde terminée ✓\nsecond line")},
        {wxString(), wxString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.utf8_string());
        EXPECT_EQ(NotificationBody(c.text, true), c.forMarkup);
        EXPECT_EQ(NotificationBody(c.text, false), c.text);
    }
}
