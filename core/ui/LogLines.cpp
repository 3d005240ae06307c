#include "core/ui/LogLines.h"

#include <algorithm>

namespace {

// Lines are appended to a block of this size; a longer line takes a block
// of its own. Blocks never move their bytes, so growth copies no line.
constexpr size_t kBlockSize = 64 * 1024;

}  // namespace

void LogLines::Add(const wxString& line)
{
    const wxScopedCharBuffer utf8 = line.utf8_str();
    const size_t length = utf8.length();
    if (blocks.empty() || blocks.back().size() + length > blocks.back().capacity()) {
        blocks.emplace_back();
        blocks.back().reserve(std::max(length, kBlockSize));
    }
    std::string& block = blocks.back();
    places.push_back({static_cast<uint32_t>(blocks.size() - 1), static_cast<uint32_t>(block.size()),
                      static_cast<uint32_t>(length)});
    block.append(utf8.data(), length);
}

void LogLines::Clear()
{
    blocks.clear();
    places.clear();
}

std::string_view LogLines::Utf8(size_t index) const
{
    const Place& place = places[index];
    return std::string_view(blocks[place.block]).substr(place.offset, place.length);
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
