#pragma once

// Sets an environment variable for the object's lifetime; the value before
// it (or its absence) comes back when it goes.

#include <cstdlib>
#include <string>

#include <wx/string.h>

namespace quorvel::test {

class EnvironmentScope {
public:
    EnvironmentScope(const char* name, const wxString& value) : name(name)
    {
        if (const char* before = std::getenv(name)) {
            previous = before;
            hadPrevious = true;
        }
        ::setenv(name, value.utf8_str(), 1);
    }
    ~EnvironmentScope()
    {
        if (hadPrevious)
            ::setenv(name, previous.c_str(), 1);
        else
            ::unsetenv(name);
    }
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    const char* name;
    std::string previous;
    bool hadPrevious = false;
};

}  // namespace quorvel::test
