#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include <wx/string.h>

// Every setting of the program in memory, typed and named by key, and the
// lists of keys that the settings file writes in each of its groups.
// One instance, reached through Manager.
class ConfigManager {
public:
    using KeyList = std::vector<wxString>;

    ConfigManager();

    static ConfigManager* instance;

    bool GetBool(const wxString& key, bool& value) const;
    bool GetInt(const wxString& key, int32_t& value) const;
    bool GetString(const wxString& key, wxString& value) const;
    // The folder stored under `key`. One that is missing, empty or not a
    // full path (it would be found from wherever the program was started)
    // stands for the default: `defaultFolder()`, called only then. So does
    // the default folder of "TempFolder" or "LogsFolder" of this user, and
    // one in the form of another user's or home's default that is none of
    // this user's folders (Paths.h): the default follows whoever runs the
    // program, also with a settings file brought from another user's home.
    wxString GetFolder(const wxString& key, const std::function<wxString()>& defaultFolder) const;
    // The folder the user chose for `key`: the stored one, or empty text
    // where the setting stands for the default.
    wxString GetChosenFolder(const wxString& key) const;
    void SetBool(const wxString& key, bool value);
    void SetInt(const wxString& key, int32_t value);
    void SetString(const wxString& key, const wxString& value);

    const KeyList& GetGeneralBoolKeys() const { return generalBoolKeys; }
    const KeyList& GetGeneralStringKeys() const { return generalStringKeys; }
    const KeyList& GetGeneralIntKeys() const { return generalIntKeys; }
    const KeyList& GetVisibleColumnKeys() const { return visibleColumnKeys; }
    const KeyList& GetInterfaceBoolKeys() const { return interfaceBoolKeys; }
    const KeyList& GetLoggingBoolKeys() const { return loggingBoolKeys; }
    const KeyList& GetLoggingIntKeys() const { return loggingIntKeys; }
    const KeyList& GetLayoutIntKeys() const { return layoutIntKeys; }

    wxString GetCurrentLayout() const;
    void SetCurrentLayout(const wxString& name);

    // Sets the keys that have defaults; every other value stays as it was.
    void LoadDefaults();

private:
    void RegisterKeys();

    std::map<wxString, bool> bools;
    std::map<wxString, int32_t> ints;
    std::map<wxString, wxString> strings;
    KeyList generalBoolKeys;
    KeyList generalStringKeys;
    KeyList generalIntKeys;
    KeyList visibleColumnKeys;
    KeyList interfaceBoolKeys;
    KeyList loggingBoolKeys;
    KeyList loggingIntKeys;
    KeyList layoutIntKeys;
    wxString currentLayout;
    mutable std::mutex mutex;
};
