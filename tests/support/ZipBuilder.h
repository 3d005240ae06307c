#pragma once

#include <string>
#include <vector>

namespace quorvel::test {

// Builds a small zip archive byte by byte, with entry names exactly as given
// (hostile ones included), stored without compression, UTF-8 flag set.
class ZipBuilder {
public:
    ZipBuilder& Add(const std::string& name, const std::string& data);
    std::string Bytes() const;

private:
    struct Entry {
        std::string name;
        std::string data;
    };
    std::vector<Entry> entries;
};

}  // namespace quorvel::test
