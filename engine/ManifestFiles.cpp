#include "engine/ManifestFiles.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <boost/thread/thread.hpp>
#include <expat.h>

#include "core/RecordedNames.h"

namespace {

class FileRecordReader {
public:
    explicit FileRecordReader(const ManifestFileHandler& take) : take(take) {}

    bool Read(const wxString& manifest)
    {
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(manifest.fn_str(), "rb"), std::fclose);
        std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr), XML_ParserFree);
        if (!file || !parser)
            return false;
        XML_SetUserData(parser.get(), this);
        XML_SetElementHandler(parser.get(), &FileRecordReader::Begin, &FileRecordReader::End);
        std::vector<char> buffer(1 << 16);
        bool parsed = true;
        for (bool last = false; parsed && !last && !interrupted;) {
            const size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
            if (std::ferror(file.get()))
                return false;
            last = got < buffer.size();
            parsed = XML_Parse(parser.get(), buffer.data(), static_cast<int>(got), last) == XML_STATUS_OK;
        }
        // A cancel is seen here: it cannot pass through the parser.
        boost::this_thread::interruption_point();
        return parsed && !interrupted && rooted;
    }

private:
    static void Begin(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<FileRecordReader*>(self)->OnBegin(name, attributes);
    }
    static void End(void* self, const XML_Char*) { --static_cast<FileRecordReader*>(self)->depth; }

    void OnBegin(const XML_Char* name, const XML_Char** attributes)
    {
        rooted = true;
        if (++depth != 2 || std::strcmp(name, "File") != 0)
            return;
        std::string recordName, checksum;
        for (size_t i = 0; attributes[i] && attributes[i + 1]; i += 2) {
            if (std::strcmp(attributes[i], "name") == 0)
                recordName = attributes[i + 1];
            else if (std::strcmp(attributes[i], "checksum") == 0)
                checksum = attributes[i + 1];
        }
        take(BytesOfRecord(recordName), std::move(checksum));
        if (++records % 1024 == 0 && boost::this_thread::interruption_requested())
            interrupted = true;
    }

    const ManifestFileHandler& take;
    int depth = 0;
    size_t records = 0;
    bool rooted = false;
    bool interrupted = false;
};

}  // namespace

bool ReadManifestFiles(const wxString& manifest, const ManifestFileHandler& take)
{
    return FileRecordReader(take).Read(manifest);
}
