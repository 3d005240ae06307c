/*
 * Streams a manifest through expat rather than loading it. The reader's callbacks act only on
 * elements directly under the root: File records go to the file handler, the source folder element
 * goes to the stamp, and other records go to the change records. ReadManifest and ReadManifestFile
 * parse the whole document, and ReadSourceFolderRecord stops at the first record. A cancel is
 * polled between elements and raised only after parsing ends.
 */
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
#include "engine/SourceFolderRecord.h"

namespace {

class ManifestReader {
public:
    ManifestReader(const ManifestFileHandler* files, ChangeRecords* changes,
                   std::optional<platform::FileStamp>* sourceFolder, bool headerOnly = false)
        : files(files), changes(changes), sourceFolder(sourceFolder), headerOnly(headerOnly)
    {
    }

    bool Read(const ManifestPieces& pieces)
    {
        // XML_ParserFree runs however Read returns, even when the interruption point throws.
        std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr), XML_ParserFree);
        if (!parser)
            return false;
        XML_SetUserData(parser.get(), this);
        // Kept so that OnBegin can stop this parser, since the callbacks receive only the user
        // data.
        current = parser.get();
        XML_SetElementHandler(parser.get(), &ManifestReader::Begin, &ManifestReader::End);
        const char* data = nullptr;
        size_t size = 0;
        bool parsed = true;
        while (parsed && !interrupted && pieces(data, size))
            parsed = XML_Parse(parser.get(), data, static_cast<int>(size), false) == XML_STATUS_OK;
        // The final call, made with isFinal true, makes expat report a document that was cut
        // short, such as one whose root is never closed.
        parsed = parsed && !interrupted && XML_Parse(parser.get(), nullptr, 0, true) == XML_STATUS_OK;
        // A stop at the first record makes XML_Parse fail, so a header-only read succeeds whatever
        // parsed holds.
        if (headerEnded)
            return true;
        // A cancel is seen here: it cannot pass through the parser.
        boost::this_thread::interruption_point();
        // rooted needs at least one element, so empty pieces give false.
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
        // The root is depth 1 and only its children are handled; End lowers the depth for every
        // element.
        if (++depth != 2)
            return;
        const auto attribute = [attributes](const char* key) { return XmlAttribute(attributes, key); };
        if (std::strcmp(name, kSourceFolderElement) == 0) {
            if (sourceFolder)
                *sourceFolder = SourceFolderStampOf(attribute);
            return;
        }
        // The records follow the header.
        if (headerOnly && IsRecord(name)) {
            headerEnded = true;
            // The stop is not resumable, and Read's loop ends at the failed XML_Parse.
            XML_StopParser(current, false);
            return;
        }
        if (std::strcmp(name, "File") == 0) {
            if (files)
                TakeFile(attributes);
        } else if (changes) {
            AddChangeRecord(*changes, name, attribute);
        }
        // Checking only every 1024th counted element keeps the poll cheap; interrupted ends the
        // feeding loop in Read.
        if (++records % 1024 == 0 && boost::this_thread::interruption_requested())
            interrupted = true;
    }

    void TakeFile(const XML_Char** attributes)
    {
        std::string recordName, checksum;
        // Attributes arrive as name and value pairs ended by a null; a missing name or checksum is
        // passed on as empty.
        for (size_t i = 0; attributes[i] && attributes[i + 1]; i += 2) {
            if (std::strcmp(attributes[i], "name") == 0)
                recordName = attributes[i + 1];
            else if (std::strcmp(attributes[i], "checksum") == 0)
                checksum = attributes[i + 1];
        }
        (*files)(BytesOfRecord(recordName), std::move(checksum));
    }

    static bool IsRecord(const char* name)
    {
        for (const char* header : {"JobName", "JobSource", "JobType", "DateTime", "AssociatedParentBackup"}) {
            if (std::strcmp(name, header) == 0)
                return false;
        }
        return true;
    }

    const ManifestFileHandler* files;
    ChangeRecords* changes;
    std::optional<platform::FileStamp>* sourceFolder;
    const bool headerOnly;
    XML_Parser current = nullptr;
    bool headerEnded = false;
    int depth = 0;
    size_t records = 0;
    bool rooted = false;
    bool interrupted = false;
};

}  // namespace

bool ReadManifest(const ManifestPieces& pieces, const ManifestFileHandler* files, ChangeRecords* changes,
                  std::optional<platform::FileStamp>* sourceFolder)
{
    if (sourceFolder)
        sourceFolder->reset();
    return ManifestReader(files, changes, sourceFolder).Read(pieces);
}

std::optional<platform::FileStamp> ReadSourceFolderRecord(const ManifestPieces& pieces)
{
    std::optional<platform::FileStamp> stamp;
    // The result of Read is dropped, so a stamp met before any failure is still returned.
    ManifestReader(nullptr, nullptr, &stamp, true).Read(pieces);
    return stamp;
}

bool ReadManifestFiles(const wxString& manifest, const ManifestFileHandler& take)
{
    return ReadManifestFile(manifest, &take, nullptr);
}

bool ReadManifestFile(const wxString& manifest, const ManifestFileHandler* files, ChangeRecords* changes)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(manifest.fn_str(), "rb"), std::fclose);
    if (!file)
        return false;
    // The file is read in 64 KiB pieces. A read error ends the pieces and is reported through
    // failed, since the parser alone would see only a document that ended.
    std::vector<char> buffer(1 << 16);
    bool failed = false;
    const bool read = ReadManifest(
        [&](const char*& data, size_t& size) {
            size = std::fread(buffer.data(), 1, buffer.size(), file.get());
            failed = std::ferror(file.get()) != 0;
            data = buffer.data();
            return size > 0 && !failed;
        },
        files, changes);
    return read && !failed;
}
