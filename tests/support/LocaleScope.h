#pragma once

// Switches the process to another locale for a scope, back to the one
// before at its end.

#include <clocale>
#include <string>

namespace quorvel::test {

class LocaleScope {
public:
    explicit LocaleScope(const char* name) : previous(std::setlocale(LC_ALL, nullptr))
    {
        active = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleScope() { std::setlocale(LC_ALL, previous.c_str()); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;
    // Whether the locale was there to switch to.
    bool IsActive() const { return active; }

private:
    std::string previous;
    bool active = false;
};

}  // namespace quorvel::test
