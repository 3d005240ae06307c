// The URIs a file manager lists for its selection, read back into the local
// paths they name: every byte of a name comes back, and a URI that names no
// local file, or a name no file can have, is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FileUris.h"

namespace {

// Each escape is decoded exactly once: "%2520" gives "%20", and "%25" gives "%". Hex digits may be
// upper or lower case. Bytes that are not valid UTF-8 come through unchanged. The host "localhost"
// counts as local, and the scheme is matched without regard to case.
TEST(FileUrisTest, EachLocalFileUriGivesItsPathByteForByte)
{
    const struct {
        const char* uri;
        std::string path;
    } cases[] = {
        {"file:///home/u/100%25%20done", "/home/u/100% done"},
        {"file:///home/u/report%2520final", "/home/u/report%20final"},
        {"file:///home/u/new%0Aline", "/home/u/new\nline"},
        {"file:///home/u/caf%C3%A9", "/home/u/caf\xc3\xa9"},
        {"file:///home/u/caf%c3%a9", "/home/u/caf\xc3\xa9"},
        {"file:///home/u/not%FFutf8", "/home/u/not\xffutf8"},
        {"file:///home/u/it's%20%22q%22%20back%5Cslash", "/home/u/it's \"q\" back\\slash"},
        {"file://localhost/srv/a", "/srv/a"},
        {"FILE:///upper/scheme", "/upper/scheme"},
        {"file:///", "/"},
    };
    for (const auto& each : cases) {
        std::string path;
        std::string why;
        // The reason is streamed so that a refusal shows why it happened.
        EXPECT_TRUE(platform::LocalPathOfUri(each.uri, path, why)) << each.uri << ": " << why;
        EXPECT_EQ(path, each.path) << each.uri;
    }
}

// The only URIs accepted are file URIs with an empty host or "localhost" followed by an absolute
// path. An encoded '/' or NUL is refused, because it would split a name or end it. A '%' needs two
// hex digits after it. A fragment is refused rather than dropped. Each refusal has its own reason
// text.
TEST(FileUrisTest, AUriThatNamesNoLocalFileIsRefusedWithTheReason)
{
    const struct {
        const char* uri;
        const char* reason;
    } cases[] = {
        {"sftp://host/home/u/a", "it is not a local file"},
        {"smb://server/share/a", "it is not a local file"},
        {"file://otherhost/home/u/a", "it is not a local file"},
        {"file:relative/a", "it is not a local file"},
        {"/home/u/a", "it is not a local file"},
        {"file://", "it is not a local file"},
        {"file:///home/u/a%2Fb", "it holds an encoded '/'"},
        {"file:///home/u/a%00b", "it holds an encoded NUL byte"},
        {"file:///home/u/100%", "it holds a '%' that is not followed by two hexadecimal digits"},
        {"file:///home/u/a%2", "it holds a '%' that is not followed by two hexadecimal digits"},
        {"file:///home/u/a%zzb", "it holds a '%' that is not followed by two hexadecimal digits"},
        {"file:///home/u/a#fragment", "it holds a fragment after '#'"},
    };
    for (const auto& each : cases) {
        std::string path;
        std::string why;
        // The path is streamed so that a URI that was wrongly accepted shows what it gave.
        EXPECT_FALSE(platform::LocalPathOfUri(each.uri, path, why)) << each.uri << " gave " << path;
        EXPECT_EQ(why, each.reason) << each.uri;
    }
}

TEST(FileUrisTest, AListGivesOneUriALineAndNoEmptyOnes)
{
    // Blank lines are skipped, and a trailing newline adds no entry.
    EXPECT_EQ(platform::UriLines("file:///a\nfile:///b\n"), (std::vector<std::string>{"file:///a", "file:///b"}));
    EXPECT_EQ(platform::UriLines("file:///a\n\nfile:///b"), (std::vector<std::string>{"file:///a", "file:///b"}));
    // Empty input, or input of newlines alone, gives an empty list.
    EXPECT_TRUE(platform::UriLines("").empty());
    EXPECT_TRUE(platform::UriLines("\n").empty());
}

}  // namespace
