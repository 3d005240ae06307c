// QvVss: the shadow-copy helper that Quorvel starts, by its full path, for
// a job that reads its files from a shadow copy.
//
//   QvVss -c VOLUME       makes a shadow copy of the volume and prints
//                         "CREATED <id> <shadow copy>" on its standard output
//   QvVss -d SHADOWCOPY   deletes a shadow copy that -c reported
//
// Linux has no general volume snapshot, so the volume stands for its own
// shadow copy: the files are read in place and -d deletes nothing. Quorvel
// splits the CREATED line at blanks and tabs and takes any line on the error
// channel for a failure, so a success writes nothing there, and a path that
// such a line cannot carry is refused.

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace {

const char* const kShadowCopyId = "in-place";

enum ExitCode { Success = 0, Refused = 1, Usage = 2 };

int Fail(const std::string& message, ExitCode code)
{
    std::fprintf(stderr, "QvVss: %s\n", message.c_str());
    return code;
}

// A full path that one word of the CREATED line carries: no blank, tab,
// line break or other control character.
bool IsOneWordFullPath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    for (const unsigned char c : path) {
        if (c <= ' ' || c == 0x7f)
            return false;
    }
    return true;
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int Create(const std::string& volume)
{
    if (!IsOneWordFullPath(volume))
        return Fail("the volume \"" + volume + "\" is not a full path without white space.", Refused);
    if (!IsFolder(volume))
        return Fail("the volume \"" + volume + "\" is not an existing folder.", Refused);
    std::printf("CREATED %s %s\n", kShadowCopyId, volume.c_str());
    return std::fflush(stdout) == 0 ? Success : Fail("the answer could not be written.", Refused);
}

int Delete(const std::string& shadowCopy)
{
    // A shadow copy here is its volume, read in place: nothing to remove.
    if (!IsOneWordFullPath(shadowCopy))
        return Fail("\"" + shadowCopy + "\" is no shadow copy that this helper made.", Refused);
    return Success;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail("usage: QvVss -c VOLUME | QvVss -d SHADOWCOPY", Usage);
    const std::string option = argv[1];
    if (option == "-c")
        return Create(argv[2]);
    if (option == "-d")
        return Delete(argv[2]);
    return Fail("unknown option \"" + option + "\"; usage: QvVss -c VOLUME | QvVss -d SHADOWCOPY", Usage);
}
