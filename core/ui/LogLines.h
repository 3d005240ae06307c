#pragma once

// The saved lines of a log window, kept compactly: the UTF-8 bytes of the
// lines one after another in blocks, and where each line lies. A large
// backup saves two lines per file, so no object is kept per line.

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

class LogLines {
public:
    void Add(const wxString& line);
    void Clear();

    size_t Count() const { return places.size(); }
    bool Empty() const { return places.empty(); }
    // The line's UTF-8 bytes; valid until the next Add or Clear.
    std::string_view Utf8(size_t index) const;
    wxString Line(size_t index) const;
    // Whether a saved line is `line`, exactly.
    bool Holds(const wxString& line) const;
    // Every line, in order.
    std::list<wxString> ToList() const;

private:
    struct Place {
        uint32_t block;
        uint32_t offset;
        uint32_t length;
    };

    std::vector<std::string> blocks;
    std::vector<Place> places;
};
