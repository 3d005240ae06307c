#pragma once

#include <memory>

namespace quorvel::test {

// While it lives, the tests' display looks as if a desktop's notification
// area were there: it owns the selection by which one announces itself
// (the icons of this program are never shown in it).
class FakeNotificationArea {
public:
    FakeNotificationArea();
    ~FakeNotificationArea();
    FakeNotificationArea(const FakeNotificationArea&) = delete;
    FakeNotificationArea& operator=(const FakeNotificationArea&) = delete;

    // False when the display could not be reached or the selection taken.
    bool IsInPlace() const { return inPlace; }

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
    bool inPlace = false;
};

}  // namespace quorvel::test
