#pragma once

// Appending to a list only what it does not hold yet, in time linear in the
// number of items: the items listed are found again through their hashes,
// never by comparing every pair.

#include <cstddef>
#include <functional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <wx/string.h>

// The hash of a text's characters, without copying them.
inline size_t TextHash(const wxString& text)
{
    return std::hash<std::wstring_view>()(std::wstring_view(text.wc_str(), text.length()));
}

inline size_t CombinedHash(size_t seed, size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Moves each item of `added`, in order, to the end of `list` unless `list`
// holds an equal one by then. `equal` says whether two items are equal and
// `hashOf` gives equal items equal hashes.
template <class Item, class Hash, class Equal>
void AppendUnlisted(std::vector<Item>& list, std::vector<Item> added, Hash hashOf, Equal equal)
{
    const auto hash = [&](size_t index) { return hashOf(list[index]); };
    const auto same = [&](size_t first, size_t second) { return equal(list[first], list[second]); };
    std::unordered_set<size_t, decltype(hash), decltype(same)> listed(list.size() + added.size(), hash, same);
    for (size_t index = 0; index < list.size(); ++index)
        listed.insert(index);
    // Room for all at once: the toolkit's texts are copied, not moved, when
    // a list grows.
    list.reserve(list.size() + added.size());
    for (Item& item : added) {
        list.push_back(std::move(item));
        if (!listed.insert(list.size() - 1).second)
            list.pop_back();
    }
}

// Texts compared exactly.
inline void AppendUnlisted(std::vector<wxString>& list, std::vector<wxString> added)
{
    AppendUnlisted(list, std::move(added), &TextHash, std::equal_to<wxString>());
}
