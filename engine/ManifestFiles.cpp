#include "engine/ManifestFiles.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <boost/thread/thread.hpp>
#include <expat.h>

#include "core/RecordedNames.h"
#include "core/XmlParser.h"
#include "engine/ChangeRecords.h"

namespace {

class ManifestReader {
public:
    ManifestReader(const ManifestFileHandler* files, ChangeRecords* changes) : files(files), changes(changes) {}

    bool Read(const ManifestPieces& pieces)
    {
        std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr), XML_ParserFree);
        if (!parser)
            return false;
        XML_SetUserData(parser.get(), this);
        XML_SetElementHandler(parser.get(), &ManifestReader::Begin, &ManifestReader::End);
        const char* data = nullptr;
        size_t size = 0;
        bool parsed = true;
        while (parsed && !interrupted && pieces(data, size))
            parsed = XML_Parse(parser.get(), data, static_cast<int>(size), false) == XML_STATUS_OK;
        parsed = parsed && !interrupted && XML_Parse(parser.get(), nullptr, 0, true) == XML_STATUS_OK;
        // A cancel is seen here: it cannot pass through the parser.
        boost::this_thread::interruption_point();
        return parsed && rooted;
    }

private:
    static void Begin(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<ManifestReader*>(self)->OnBegin(name, attributes);
    }
    static void End(void* self, const XML_Char*) { --static_cast<ManifestReader*>(self)->depth; }

    void OnBegin(const XML_Char* name, const XML_Char** attributes)
    {
        rooted = true;
        if (++depth != 2)
            return;
        if (std::strcmp(name, "File") == 0) {
            if (files)
                TakeFile(attributes);
        } else if (changes) {
            AddChangeRecord(*changes, name, [attributes](const char* key) { return XmlAttribute(attributes, key); });
        }
        if (++records % 1024 == 0 && boost::this_thread::interruption_requested())
            interrupted = true;
    }

    void TakeFile(const XML_Char** attributes)
    {
        std::string recordName, checksum;
        for (size_t i = 0; attributes[i] && attributes[i + 1]; i += 2) {
            if (std::strcmp(attributes[i], "name") == 0)
                recordName = attributes[i + 1];
            else if (std::strcmp(attributes[i], "checksum") == 0)
                checksum = attributes[i + 1];
        }
        (*files)(BytesOfRecord(recordName), std::move(checksum));
    }

    const ManifestFileHandler* files;
    ChangeRecords* changes;
    int depth = 0;
    size_t records = 0;
    bool rooted = false;
    bool interrupted = false;
};

}  // namespace

bool ReadManifest(const ManifestPieces& pieces, const ManifestFileHandler* files, ChangeRecords* changes)
{
    return ManifestReader(files, changes).Read(pieces);
}

bool ReadManifestFiles(const wxString& manifest, const ManifestFileHandler& take)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(manifest.fn_str(), "rb"), std::fclose);
    if (!file)
        return false;
    std::vector<char> buffer(1 << 16);
    bool failed = false;
    const bool read = ReadManifest(
        [&](const char*& data, size_t& size) {
            size = std::fread(buffer.data(), 1, buffer.size(), file.get());
            failed = std::ferror(file.get()) != 0;
            data = buffer.data();
            return size > 0 && !failed;
        },
        &take, nullptr);
    return read && !failed;
}
