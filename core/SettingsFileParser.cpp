/*
 * Saves the settings as one XML tree, built from the settings store's registered key lists and the
 * InterfaceManager's saved layouts, and reads such a file back into them. BuildSettings writes a
 * fixed set of top-level groups. ReadSettings walks the root's elements and matches each group by
 * name, so order does not matter and unknown elements are passed over. LoadSettings falls back to
 * the defaults when the file is missing or broken. Only after a successful read does it run the
 * step kept in SettingsImport, which ReplaceSettingsImport can swap.
 */
#include "core/SettingsFileParser.h"

#include <initializer_list>
#include <string>
#include <utility>

#include <wx/xml/xml.h>

#include "core/AppConstants.h"
#include "core/ConfigManager.h"
#include "core/DataFileLimits.h"
#include "core/Format.h"
#include "core/InterfaceManager.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/XmlFile.h"
#include "core/ui/ListColumns.h"

namespace {

SettingsFileParser::ImportStep& SettingsImport()
{
    // The default step is the previous version's settings import. An empty step put in place is
    // not run, since LoadSettings checks it first.
    static SettingsFileParser::ImportStep step = &SettingsFileParser::ImportSettingsFromPreviousVersion;
    return step;
}

// ---- Writing ----

// One empty element per key; `attributeOf` names the attribute that holds
// the value, `valueOf` gives the value's text.
template <class AttributeOf, class ValueOf>
void AddKeys(wxXmlNode* parent, const ConfigManager::KeyList& keys, AttributeOf attributeOf,
             ValueOf valueOf)
{
    // With KeyNamed, a key K becomes element K carrying attribute K; with OptionNamed, it becomes
    // element K carrying attribute "option". ReadSettings reads Layout and Interface through the
    // "option" form and the other keyed groups through the key-named attribute.
    for (const wxString& key : keys)
        AddElement(parent, key)->AddAttribute(attributeOf(key), valueOf(key));
}

wxString KeyNamed(const wxString& key)
{
    return key;
}

wxString OptionNamed(const wxString&)
{
    return "option";
}

// The stored value's text, or that of false, 0 or empty text when unset.
wxString BoolText(const ConfigManager& config, const wxString& key)
{
    bool value = false;
    config.GetBool(key, value);
    return BoolToString(value);
}

// A column the window never stored a choice for is shown, as the window
// itself reads it.
wxString VisibilityText(const ConfigManager& config, const wxString& key)
{
    return BoolToString(ListColumns::StoredVisibility(config, key));
}

wxString IntText(const ConfigManager& config, const wxString& key)
{
    int32_t value = 0;
    config.GetInt(key, value);
    return IntToString(value);
}

wxString StringText(const ConfigManager& config, const wxString& key)
{
    wxString value;
    config.GetString(key, value);
    return value;
}

wxXmlNode* BuildSettings(const ConfigManager& config, const InterfaceManager::LayoutList& layouts)
{
    const auto boolText = [&](const wxString& key) { return BoolText(config, key); };
    const auto intText = [&](const wxString& key) { return IntText(config, key); };
    const auto stringText = [&](const wxString& key) { return StringText(config, key); };
    const auto visibilityText = [&](const wxString& key) { return VisibilityText(config, key); };

    // The caller owns the returned tree; SaveSettings hands it to a wxXmlDocument, which then
    // deletes it.
    wxXmlNode* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Settings");

    wxXmlNode* general = AddElement(root, "General");
    AddKeys(AddElement(general, "Bools"), config.GetGeneralBoolKeys(), KeyNamed, boolText);
    AddKeys(AddElement(general, "Ints"), config.GetGeneralIntKeys(), KeyNamed, intText);
    AddKeys(AddElement(general, "Strings"), config.GetGeneralStringKeys(), KeyNamed, stringText);

    wxXmlNode* view = AddElement(root, "View");
    AddKeys(AddElement(view, "VisibleColumns"), config.GetVisibleColumnKeys(), KeyNamed, visibilityText);

    AddKeys(AddElement(root, "Layout"), config.GetLayoutIntKeys(), OptionNamed, intText);

    // CurrentLayout is one element whose "option" attribute holds the layout name; ReadSettings
    // reads it back with OptionOf.
    AddElement(root, "CurrentLayout")->AddAttribute("option", config.GetCurrentLayout());

    wxXmlNode* perspectives = AddElement(root, "Perspectives");
    // Each saved layout becomes a LayoutName element with its name and data as attributes, in the
    // order the InterfaceManager lists them.
    for (const InterfaceManager::Layout& layout : layouts) {
        wxXmlNode* entry = AddElement(perspectives, "LayoutName");
        entry->AddAttribute("name", layout.first);
        entry->AddAttribute("data", layout.second);
    }

    AddKeys(AddElement(root, "Interface"), config.GetInterfaceBoolKeys(), OptionNamed, boolText);

    wxXmlNode* logging = AddElement(root, "Logging");
    AddKeys(AddElement(logging, "Ints"), config.GetLoggingIntKeys(), KeyNamed, intText);
    AddKeys(AddElement(logging, "Bools"), config.GetLoggingBoolKeys(), KeyNamed, boolText);
    return root;
}

// ---- Reading ----

template <class Visit>
void ForEachElement(const wxXmlNode* parent, Visit visit)
{
    for (const wxXmlNode* child = parent->GetChildren(); child; child = child->GetNext()) {
        // Only element nodes are visited; text and comment children are skipped.
        if (child->GetType() == wxXML_ELEMENT_NODE)
            visit(*child);
    }
}

bool IsRegistered(const ConfigManager::KeyList& keys, const wxString& name)
{
    for (const wxString& key : keys) {
        if (key == name)
            return true;
    }
    return false;
}

enum class ValueKind { Bool, Int, String };

// Reads the children of `group` that are registered keys, each from the
// attribute named like the key; other children are ignored.
void ReadKeyCheckedGroup(const wxXmlNode& group, const ConfigManager::KeyList& keys, ValueKind kind,
                         ConfigManager& config)
{
    ForEachElement(&group, [&](const wxXmlNode& element) {
        const wxString key = element.GetName();
        // A name that is not in the group's registered key list is ignored, so the file cannot add
        // keys to these groups.
        if (!IsRegistered(keys, key))
            return;
        // An absent attribute yields empty text, which is still converted and stored.
        const wxString text = element.GetAttribute(key, wxString());
        switch (kind) {
        case ValueKind::Bool:
            config.SetBool(key, StringToBool(text));
            break;
        case ValueKind::Int:
            config.SetInt(key, StringToInt(text));
            break;
        case ValueKind::String:
            config.SetString(key, text);
            break;
        }
    });
}

struct NamedGroup {
    const char* name;
    // A reference to the settings store's list. The braced lists in ReadSettings hold these values
    // only for the duration of the ReadSubgroups call.
    const ConfigManager::KeyList& keys;
    ValueKind kind;
};

// Reads each child of `parent` whose name is one of `groups` as that group.
void ReadSubgroups(const wxXmlNode& parent, std::initializer_list<NamedGroup> groups,
                   ConfigManager& config)
{
    ForEachElement(&parent, [&](const wxXmlNode& element) {
        for (const NamedGroup& group : groups) {
            // Subgroup names are matched exactly. A subgroup that appears twice is read twice, and
            // the later values win.
            if (element.GetName() == group.name)
                ReadKeyCheckedGroup(element, group.keys, group.kind, config);
        }
    });
}

// The layouts go to `ui`, and are passed over when there is none.
void ReadSettings(const wxXmlNode& root, ConfigManager& config, InterfaceManager* ui)
{
    ForEachElement(&root, [&](const wxXmlNode& group) {
        const wxString name = group.GetName();
        if (name == "General") {
            ReadSubgroups(group,
                          {{"Bools", config.GetGeneralBoolKeys(), ValueKind::Bool},
                           {"Ints", config.GetGeneralIntKeys(), ValueKind::Int},
                           {"Strings", config.GetGeneralStringKeys(), ValueKind::String}},
                          config);
        } else if (name == "View") {
            ReadSubgroups(group, {{"VisibleColumns", config.GetVisibleColumnKeys(), ValueKind::Bool}},
                          config);
        } else if (name == "CurrentLayout") {
            config.SetCurrentLayout(OptionOf(group));
        } else if (name == "Layout") {
            ForEachElement(&group, [&](const wxXmlNode& element) {
                // Unlike the key-checked groups, every child element of Layout and Interface is
                // stored under its own element name, with no key list consulted.
                config.SetInt(element.GetName(), StringToInt(OptionOf(element)));
            });
        } else if (name == "Perspectives") {
            ForEachElement(&group, [&](const wxXmlNode& element) {
                // The null check runs for each element, so without an InterfaceManager the layouts
                // are read past and none is kept.
                if (ui)
                    ui->AddLayout(element.GetAttribute("name", wxString()),
                                  element.GetAttribute("data", wxString()));
            });
        } else if (name == "Interface") {
            ForEachElement(&group, [&](const wxXmlNode& element) {
                config.SetBool(element.GetName(), StringToBool(OptionOf(element)));
            });
        } else if (name == "Logging") {
            ReadSubgroups(group,
                          {{"Ints", config.GetLoggingIntKeys(), ValueKind::Int},
                           {"Bools", config.GetLoggingBoolKeys(), ValueKind::Bool}},
                          config);
        }
    });
}

}  // namespace

wxString SettingsFileParser::SettingsFilePath()
{
    return SettingsFolder() + AppConstants::SettingsFileName;
}

bool SettingsFileParser::SaveSettings()
{
    Manager* registry = Manager::Instance();
    // Once the main window has removed the InterfaceManager its layouts are
    // gone: a late save would write the file without them.
    InterfaceManager* ui = registry->GetInterfaceManager();
    if (!ui)
        return false;
    wxXmlDocument document;
    document.SetRoot(BuildSettings(*registry->GetConfigManager(), ui->GetLayouts()));
    return SaveXmlFile(document, SettingsFilePath());
}

void SettingsFileParser::LoadSettings()
{
    Manager* registry = Manager::Instance();
    ConfigManager* config = registry->GetConfigManager();
    const wxString path = SettingsFilePath();
    wxXmlDocument document;
    const XmlFileState state = LoadXmlDataFile(path, document, DataFileLimits::kSettingsFile);
    if (state != XmlFileState::Loaded) {
        // Only a file that exists but failed to load is set aside. Both cases load the defaults
        // and return before the import step.
        if (state != XmlFileState::Missing)
            KeepFileAside(path);
        config->LoadDefaults();
        return;
    }
    // The InterfaceManager may already be null here; ReadSettings then passes over the
    // Perspectives group.
    ReadSettings(*document.GetRoot(), *config, registry->GetInterfaceManager());
    if (SettingsImport())
        SettingsImport()();
}

SettingsFileParser::ImportStep SettingsFileParser::ReplaceSettingsImport(ImportStep step)
{
    // After the swap, `step` holds the previous step, which is returned to the caller.
    std::swap(SettingsImport(), step);
    return step;
}
