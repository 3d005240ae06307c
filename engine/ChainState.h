#pragma once

// The files and folders of a backup chain's state while its change records
// are applied in memory, oldest step first: what the chain would leave in
// a folder if every step were unpacked and applied there. Paths are
// relative, in the file system's bytes, with the platform's separator.
// Each change that a folder on disk would not take (a file where a folder
// is, or a file on the way to another) is refused, as it would fail there.
// A folder may carry what the chain records of its mode and time (a
// `Folder`), which it loses when it is deleted.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Paths.h"

template <class File, class Folder>
class ChainState {
public:
    bool AddFile(const std::string& key, const File& file)
    {
        if (folders.count(key) || FileOnTheWay(key))
            return false;
        AddParents(key);
        files[key] = file;
        return true;
    }

    bool AddFolder(const std::string& key)
    {
        if (folders.count(key))
            return true;
        if (files.count(key) || FileOnTheWay(key))
            return false;
        AddParents(key);
        folders.insert(key);
        return true;
    }

    bool DeleteFile(const std::string& key)
    {
        if (folders.count(key))
            return false;
        files.erase(key);
        return true;
    }

    // Deletes the folder with everything below it.
    bool DeleteFolder(const std::string& key)
    {
        if (files.count(key))
            return false;
        if (!folders.count(key))
            return true;
        const std::string below = key + kSeparator;
        folders.erase(key);
        folderStamps.erase(key);
        for (auto it = folders.lower_bound(below); it != folders.end() && it->compare(0, below.size(), below) == 0;)
            it = folders.erase(it);
        for (auto it = folderStamps.lower_bound(below);
             it != folderStamps.end() && it->first.compare(0, below.size(), below) == 0;)
            it = folderStamps.erase(it);
        for (auto it = files.lower_bound(below); it != files.end() && it->first.compare(0, below.size(), below) == 0;)
            it = files.erase(it);
        return true;
    }

    // Records the mode and time of a folder of the state; false for a path
    // that is no folder of it.
    bool StampFolder(const std::string& key, const Folder& stamp)
    {
        if (!folders.count(key))
            return false;
        folderStamps[key] = stamp;
        return true;
    }

    // What is recorded of the folder's mode and time; null when nothing is.
    const Folder* FindFolderStamp(const std::string& key) const
    {
        const auto found = folderStamps.find(key);
        return found == folderStamps.end() ? nullptr : &found->second;
    }

    // The file of that path; null when there is none.
    File* FindFile(const std::string& key)
    {
        const auto found = files.find(key);
        return found == files.end() ? nullptr : &found->second;
    }

    // The folders holding `key`, nearest to the root first.
    static std::vector<std::string> ParentsOf(const std::string& key)
    {
        std::vector<std::string> parents;
        for (size_t at = key.find(kSeparator); at != std::string::npos; at = key.find(kSeparator, at + 1))
            parents.push_back(key.substr(0, at));
        return parents;
    }

    std::map<std::string, File> files;
    // Sorted, so a folder comes before the folders below it.
    std::set<std::string> folders;
    std::map<std::string, Folder> folderStamps;  // of folders in `folders`

private:
    static constexpr char kSeparator = static_cast<char>(kPathSeparator);

    bool FileOnTheWay(const std::string& key) const
    {
        for (const std::string& parent : ParentsOf(key)) {
            if (files.count(parent))
                return true;
        }
        return false;
    }

    void AddParents(const std::string& key)
    {
        for (const std::string& parent : ParentsOf(key))
            folders.insert(parent);
    }
};
