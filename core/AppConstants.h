#pragma once

#include <cstdint>

#include <wx/string.h>

// An opaque colour as red, green, blue and alpha; the windows turn it into
// their own colour type (core/ links no window library).
struct AppColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
};

// The program's constant texts and colours.
struct AppConstants {
    static const wxString SettingsFileName;
    static const wxString InfoFileName;
    // The user's guide, below the resource folder, written with '/'.
    static const wxString HelpFileName;
    static const wxString LaunchMarkerFileName;
    static const wxString VersionText;
    static const wxString RevisionText;
    static const wxString FullVersionText;
    static const wxString HomePageUrl;
    // Web addresses opened by the Help menu; empty when there is none.
    static const wxString SupportPageUrl;
    static const wxString SocialPageUrl;
    // The application name that names the data folder, whatever the
    // executable is called.
    static const wxString AppName;

    // Info-bar colours of the three kinds of message.
    static constexpr AppColour InfoColour{192, 192, 192, 255};
    static constexpr AppColour WarningColour{255, 128, 64, 255};
    static constexpr AppColour ErrorColour{255, 32, 32, 255};
};
