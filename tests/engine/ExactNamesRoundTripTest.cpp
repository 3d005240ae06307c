// Names that are not UTF-8 or hold control characters, through every route:
// a full backup, a differential and an incremental that modify, add and
// delete such files and folders, the restore of each point, the snapshot
// of single files, and the archives as other zip tools list them. Every
// name comes back with its exact bytes; none is left out.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <wx/dir.h>
#include <wx/filefn.h>

#include "engine/PatchInfo.h"
#include "platform/ExactFileNames.h"
#include "RequestsFixture.h"

namespace {

using quorvel::test::ShellQuoted;

using namespace quorvel::test::changes;
using platform::BytesOfName;
using platform::NameOfBytes;

// A tree by the bytes of its files' names.
using ByteTree = std::map<std::string, std::string>;

// Names as a file system may hold them: every byte from 0x80 to 0xFF alone,
// invalid UTF-8 between valid UTF-8, control characters, names that look
// like the recorded and the shown forms, and names that differ only in
// bytes that are no UTF-8.
std::vector<std::string> OddNames()
{
    std::vector<std::string> names;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        names.push_back("byte " + std::string(1, static_cast<char>(byte)));
    for (const char* name : {"caf\xE9 latin1.txt", "\xC3\xA9t\xE9\xC3\xA9", "line\nbreak", "tab\there", "bell\a",
                             "escape\x1B[0m", "del\x7F", "looks\t41like\t09the form", "\\x41 shown form",
                             "\xE9\xE9", "\xE9\xE8", "\xEF\xBF\xBE nonchar", "\xED\xA0\x80 surrogate"})
        names.emplace_back(name);
    return names;
}

class ExactNamesRoundTripTest : public RequestsFixture {
protected:
    void Write(const Job& job, const std::string& relative, const std::string& bytes)
    {
        quorvel::test::WriteBytes(job.GetSource() + NameOfBytes(relative), bytes);
    }

    static ByteTree BytesOf(const Tree& tree)
    {
        ByteTree bytes;
        for (const auto& [name, content] : tree)
            bytes[BytesOfName(name)] = content;
        return bytes;
    }

    // The restored tree by the bytes of its names, without the manifest.
    ByteTree RestoredTree(const Job& job, int type, const wxString& archive, std::set<std::string>& emptyFolders)
    {
        const wxString folder = Restore(job, type, archive);
        std::set<wxString> empty;
        Tree tree = TreeOf(folder, &empty);
        tree.erase(".quorvelinfo");
        for (const wxString& name : empty)
            emptyFolders.insert(BytesOfName(name));
        return BytesOf(tree);
    }

    // The names of the archive's entries as another zip tool reads them:
    // Python's zipfile, the bytes of each name (taken as UTF-8 where the
    // entry says so, as code page 437 where it does not), in hexadecimal.
    std::set<std::string> NamesByPython(const wxString& archive)
    {
        const wxString script = PathOf("names.py");
        const wxString out = PathOf("names.txt");
        quorvel::test::WriteBytes(script,
                                  "import sys, zipfile\n"
                                  "for info in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                  "    raw = info.filename.encode('utf-8' if info.flag_bits & 0x800 else 'cp437')\n"
                                  "    print(raw.hex())\n");
        EXPECT_EQ(std::system(("python3 " + ShellQuoted(script) + " " + ShellQuoted(archive) + " > " + ShellQuoted(out)).c_str()), 0);
        const std::string output = quorvel::test::ReadBytes(out);
        std::set<std::string> names;
        size_t at = 0;
        while (at < output.size()) {
            const size_t end = output.find('\n', at);
            const std::string hex = output.substr(at, end - at);
            std::string bytes;
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            names.insert(bytes);
            at = end == std::string::npos ? output.size() : end + 1;
        }
        return names;
    }

    static std::string Hex(const std::string& bytes)
    {
        std::string hex;
        char two[3];
        for (const char c : bytes) {
            std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
            hex += two;
        }
        return hex;
    }
};

}  // namespace

TEST_F(ExactNamesRoundTripTest, EveryNameComesBackWithItsExactBytesOnEveryRoute)
{
    Job job = ListedJob("Names", ComparisonCrc32Checksum);
    const std::vector<std::string> names = OddNames();
    const std::string folder = "Fotos d\xE9t\xE9/";
    const std::string big = Pattern(5 * kPatchBlockSize + 17, 3);
    ByteTree source;
    for (size_t i = 0; i < names.size(); ++i)
        source[names[i]] = "file " + std::to_string(i);
    source[folder + "photo \xE9.jpg"] = big;
    source[folder + "inner\nline/deep\x01.txt"] = "deep";
    for (const auto& [name, content] : source)
        Write(job, name, content);
    ASSERT_TRUE(wxMkdir(job.GetSource() + NameOfBytes("empty \xFF folder")));

    struct Point {
        int type;
        wxString archive;
        ByteTree tree;
        std::set<std::string> emptyFolders;
    };
    std::vector<Point> points;
    const auto backUp = [&](int type, std::set<std::string> emptyFolders) {
        points.push_back({type, BackUp(job, type), source, std::move(emptyFolders)});
        ASSERT_FALSE(points.back().archive.empty());
        for (const std::string& line : {std::string("Skipped"), std::string("not valid UTF-8")})
            EXPECT_FALSE(LogHas(job, line));
    };
    backUp(BackupTypeFull, {"empty \xFF folder"});

    // A differential: modified (patched), added and deleted files and
    // folders, all with odd names.
    std::string patched = big;
    patched[2 * kPatchBlockSize + 1] ^= 0x5A;
    source[folder + "photo \xE9.jpg"] = patched;
    source["byte \x80"] = "modified";
    source["added \xE8\n.txt"] = "added";
    source.erase("byte \x81");
    source.erase("\xE9\xE9");
    for (const char* gone : {"byte \x81", "\xE9\xE9"})
        ASSERT_TRUE(wxRemoveFile(job.GetSource() + NameOfBytes(gone)));
    ASSERT_TRUE(wxRmdir(job.GetSource() + NameOfBytes("empty \xFF folder")));
    ASSERT_TRUE(wxMkdir(job.GetSource() + NameOfBytes("new \xFE\t folder")));
    for (const char* name : {"byte \x80", "added \xE8\n.txt"})
        Write(job, name, source[name]);
    Write(job, folder + "photo \xE9.jpg", patched);
    backUp(BackupTypeDifferential, {"new \xFE\t folder"});

    // An incremental on top: a folder with an odd name deleted, a patched
    // file patched again, a file that became a folder.
    quorvel::test::RemoveTree(BytesOfName(job.GetSource()) + "Fotos d\xE9t\xE9/inner\nline");
    source.erase(folder + "inner\nline/deep\x01.txt");
    patched[4 * kPatchBlockSize] ^= 0x33;
    source[folder + "photo \xE9.jpg"] = patched;
    Write(job, folder + "photo \xE9.jpg", patched);
    ASSERT_TRUE(wxRemoveFile(job.GetSource() + NameOfBytes("\xE9\xE8")));
    source.erase("\xE9\xE8");
    source["\xE9\xE8/now a folder"] = "inside";
    Write(job, "\xE9\xE8/now a folder", "inside");
    backUp(BackupTypeIncremental, {"new \xFE\t folder"});

    for (const Point& point : points) {
        SCOPED_TRACE(point.archive);
        std::set<std::string> emptyFolders;
        const ByteTree restored = RestoredTree(job, point.type, point.archive, emptyFolders);
        EXPECT_EQ(restored.size(), point.tree.size());
        for (const auto& [name, content] : point.tree) {
            const auto found = restored.find(name);
            if (found == restored.end())
                ADD_FAILURE() << "not restored: " << Hex(name);
            else
                EXPECT_EQ(found->second, content) << Hex(name);
        }
        EXPECT_EQ(emptyFolders, point.emptyFolders);
        EXPECT_NE(StatusOf(job), JobStatusFailed);
        // One file of each kind of name through the snapshot of that point.
        for (const std::string& name : {std::string("caf\xE9 latin1.txt"), std::string("line\nbreak"),
                                        folder + "photo \xE9.jpg"}) {
            const wxString saved = SaveSnapshot(job, NameOfBytes(name), point.archive);
            ASSERT_FALSE(saved.empty()) << Hex(name);
            EXPECT_EQ(quorvel::test::ReadBytes(saved), point.tree.at(name)) << Hex(name);
        }
    }

    // Other zip tools list the full backup's entries by their exact bytes,
    // and unzip gives back the same names (-^: control characters too).
    const std::set<std::string> listed = NamesByPython(points.front().archive);
    for (const auto& [name, content] : points.front().tree)
        EXPECT_TRUE(listed.count(name)) << Hex(name);
    EXPECT_TRUE(listed.count("empty \xFF folder/"));
    const wxString unzipped = PathOf("unzipped");
    ASSERT_EQ(
        std::system(("unzip -^ -qq " + ShellQuoted(points.front().archive) + " -d " + ShellQuoted(unzipped)).c_str()),
        0);
    Tree byUnzip = TreeOf(unzipped);
    byUnzip.erase(".quorvelinfo");
    const ByteTree unzippedTree = BytesOf(byUnzip);
    for (const auto& [name, content] : points.front().tree)
        EXPECT_TRUE(unzippedTree.count(name)) << "unzip did not give back " << Hex(name);
    EXPECT_EQ(unzippedTree.size(), points.front().tree.size());
}
