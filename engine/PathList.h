#pragma once

// A list of paths kept compactly: the bytes of all of them (as the file
// system names them) in one block, and where each begins. A backup may list
// millions of files.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class PathList {
public:
    void Add(std::string_view path)
    {
        starts.push_back(bytes.size());
        bytes.append(path);
    }
    size_t size() const { return starts.size(); }
    bool empty() const { return starts.empty(); }
    // The bytes of all the paths together.
    size_t Bytes() const { return bytes.size(); }
    std::string_view operator[](size_t index) const
    {
        const size_t end = index + 1 < starts.size() ? starts[index + 1] : bytes.size();
        return std::string_view(bytes).substr(starts[index], end - starts[index]);
    }

private:
    std::string bytes;
    std::vector<size_t> starts;
};
