#include "core/ui/LogLines.h"

#include <algorithm>

namespace {

// Lines are appended to a block of this size; a longer line takes a block
// of its own. Blocks never move their bytes, so growth copies no line.
constexpr size_t kBlockSize = 64 * 1024;

}  // namespace

LogLines::LogLines(const LogLines& other) : blocks(other.blocks), places(other.places)
{
    // The last block is shared with `other`, which may still fill it: this
    // copy's next line begins a block of its own.
    lastBlockUsed = blocks.empty() ? 0 : blocks.back().capacity;
}

LogLines& LogLines::operator=(const LogLines& other)
{
    if (this != &other)
        *this = LogLines(other);
    return *this;
}

void LogLines::Add(const wxString& line)
{
    const wxScopedCharBuffer utf8 = line.utf8_str();
    const size_t length = utf8.length();
    if (blocks.empty() || lastBlockUsed + length > blocks.back().capacity) {
        const size_t capacity = std::max(length, kBlockSize);
        blocks.push_back({std::shared_ptr<char[]>(new char[capacity]), capacity});
        lastBlockUsed = 0;
    }
    std::copy(utf8.data(), utf8.data() + length, blocks.back().bytes.get() + lastBlockUsed);
    places.push_back({static_cast<uint32_t>(blocks.size() - 1), static_cast<uint32_t>(lastBlockUsed),
                      static_cast<uint32_t>(length)});
    lastBlockUsed += length;
}

void LogLines::Clear()
{
    blocks.clear();
    places.clear();
    lastBlockUsed = 0;
}

std::string_view LogLines::Utf8(size_t index) const
{
    const Place& place = places[index];
    return std::string_view(blocks[place.block].bytes.get() + place.offset, place.length);
}

wxString LogLines::Line(size_t index) const
{
    const std::string_view bytes = Utf8(index);
    return wxString::FromUTF8(bytes.data(), bytes.size());
}

bool LogLines::Holds(const wxString& line) const
{
    const wxScopedCharBuffer utf8 = line.utf8_str();
    const std::string_view wanted(utf8.data(), utf8.length());
    for (size_t i = 0; i < places.size(); ++i) {
        if (Utf8(i) == wanted)
            return true;
    }
    return false;
}

std::list<wxString> LogLines::ToList() const
{
    std::list<wxString> lines;
    for (size_t i = 0; i < places.size(); ++i)
        lines.push_back(Line(i));
    return lines;
}
