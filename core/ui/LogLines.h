#pragma once

// The saved lines of a log window, kept compactly: the UTF-8 bytes of the
// lines one after another in blocks, and where each line lies. A large
// backup saves several lines per file, so no object is kept per line.
//
// A copy shares the blocks of the lines it holds (their bytes never change)
// and adds its own lines to new blocks: taking the lines at an operation's
// end copies only where each line lies.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

class LogLines {
public:
    LogLines() = default;
    LogLines(const LogLines& other);
    LogLines& operator=(const LogLines& other);
    LogLines(LogLines&&) noexcept = default;
    LogLines& operator=(LogLines&&) noexcept = default;

    void Add(const wxString& line);
    void Clear();

    size_t Count() const { return places.size(); }
    bool Empty() const { return places.empty(); }
    // The line's UTF-8 bytes; valid while this object lives and is not
    // cleared.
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

    struct Block {
        std::shared_ptr<char[]> bytes;
        size_t capacity = 0;
    };

    std::vector<Block> blocks;
    size_t lastBlockUsed = 0;  // bytes of the last block that hold lines
    std::vector<Place> places;
};
