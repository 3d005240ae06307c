#pragma once

#include <gtest/gtest.h>
#include <wx/string.h>

#include <string>

namespace quorvel::test {

// Makes a fresh folder for every test and points HOME, XDG_DATA_HOME,
// XDG_CONFIG_HOME, XDG_RUNTIME_DIR and TMPDIR into it, so that no test
// reads or writes a real user's files. The folder is removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The test's folder, ending with the separator.
    const wxString& Root() const { return root; }
    // Root() joined with a relative path written with '/'.
    wxString PathOf(const wxString& relative) const;
    // Writes the bytes to Root()/relative, making missing folders.
    wxString WriteFile(const wxString& relative, const std::string& bytes) const;

private:
    wxString root;
};

// Creates missing parent folders and writes the bytes; fails the test on error.
void WriteBytes(const wxString& path, const std::string& bytes);
// Reads a whole file; an unreadable file gives an empty text and fails the test.
std::string ReadBytes(const wxString& path);
// Removes a tree; a link is removed, never followed.
void RemoveTree(const std::string& path);
// The path quoted for a shell command line: its exact bytes in single
// quotes.
std::string ShellQuoted(const wxString& path);

// Sets the environment variables above to folders below `root` (made 0700).
void PointEnvironmentInto(const std::string& root);

}  // namespace quorvel::test
