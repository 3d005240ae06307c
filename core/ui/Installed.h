#pragma once

// The one way in which the program's windows (and the tests' fakes) make an
// implementation of one of the interfaces in this folder reachable from the
// code below the windows:
//
//     FixedClock clock(when);
//     Installed<Clock> installed(clock);      // reachable from here ...
//     Installed<Clock>::Current();            // ... as &clock
//                                             // ... until `installed` goes
//
// A window holds its Installed<...> as a member, so that it is reachable for
// exactly its own lifetime. Installations nest: the newest one is current,
// and when it goes the one before it is current again. A handle that goes
// out of order takes only its own installation away.
//
// Installing and uninstalling happen on the GUI thread (a test's own
// thread), while no other thread uses the interface; Current() may be read
// on any thread. Which thread may call the interface itself is written in
// its own header. With nothing installed, Current() is nullptr; each
// interface says what its callers do then (usually nothing, or the answer
// "cancelled").

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

template <class Interface>
class Installed {
public:
    // Installs nothing; a later move-assignment may install.
    Installed() = default;

    // Makes `implementation` (not owned; it must outlive the handle) the
    // current one until the handle goes or is uninstalled.
    explicit Installed(Interface& implementation) : id(Push(&implementation)) {}

    ~Installed() { Uninstall(); }

    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

    Installed(Installed&& other) noexcept : id(std::exchange(other.id, 0)) {}
    Installed& operator=(Installed&& other) noexcept
    {
        if (this != &other) {
            Uninstall();
            id = std::exchange(other.id, 0);
        }
        return *this;
    }

    // Takes this installation away now; the one installed before it (if it
    // is still there) becomes current again. Doing it twice does nothing.
    void Uninstall()
    {
        if (id != 0)
            Remove(std::exchange(id, 0));
    }

    // True while this handle holds an installation.
    bool IsInstalled() const { return id != 0; }

    // The newest installed implementation, or nullptr when none is.
    static Interface* Current() { return TheStack().current.load(std::memory_order_acquire); }

private:
    struct Entry {
        std::uint64_t id;
        Interface* implementation;
    };

    struct Stack {
        std::mutex mutex;
        std::vector<Entry> entries;
        std::uint64_t lastId = 0;
        std::atomic<Interface*> current{nullptr};
    };

    // Never destroyed: a thread still running while the process ends may
    // read it after static destructors have run.
    static Stack& TheStack()
    {
        static Stack* const stack = new Stack;
        return *stack;
    }

    static std::uint64_t Push(Interface* implementation)
    {
        Stack& stack = TheStack();
        std::lock_guard<std::mutex> lock(stack.mutex);
        const std::uint64_t newId = ++stack.lastId;
        stack.entries.push_back(Entry{newId, implementation});
        stack.current.store(implementation, std::memory_order_release);
        return newId;
    }

    static void Remove(std::uint64_t removedId)
    {
        Stack& stack = TheStack();
        std::lock_guard<std::mutex> lock(stack.mutex);
        for (auto entry = stack.entries.begin(); entry != stack.entries.end(); ++entry) {
            if (entry->id == removedId) {
                stack.entries.erase(entry);
                break;
            }
        }
        stack.current.store(stack.entries.empty() ? nullptr : stack.entries.back().implementation,
                            std::memory_order_release);
    }

    std::uint64_t id = 0;
};
