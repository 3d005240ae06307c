/*
 * Asks the desktop's notification server over D-Bus for its capabilities and answers whether
 * "body-markup" is among them. The GIO functions are fetched through LookUpGtk instead of being
 * linked, and a missing one makes the answer false. The calls run in a fixed order: get the
 * session bus, call GetCapabilities with a bounded timeout, release the bus, then read the string
 * array out of the reply tuple and release what was taken. Each failure frees the error it got and
 * answers false, and other platforms answer false.
 */
#include "gui/NotificationServer.h"

#include <cstddef>
#include <cstring>

#include "gui/GtkFunction.h"

bool NotificationServerReadsBodyMarkup()
{
#ifdef __WXGTK__
    // GIO's calls, loaded with the toolkit.
    using BusGetSync = void* (*)(int busType, void* cancellable, void** error);
    using CallSync = void* (*)(void* connection, const char* busName, const char* objectPath,
                               const char* interfaceName, const char* methodName, void* parameters,
                               const char* replyType, int flags, int timeoutMs, void* cancellable, void** error);
    using ChildValue = void* (*)(void* value, std::size_t index);
    using GetStrv = const char** (*)(void* value, std::size_t* length);
    using Release = void (*)(void* object);
    // Looked up once, on the first call; later calls reuse the pointers, null ones included.
    static const auto busGetSync = LookUpGtk<BusGetSync>("g_bus_get_sync");
    static const auto callSync = LookUpGtk<CallSync>("g_dbus_connection_call_sync");
    static const auto childValue = LookUpGtk<ChildValue>("g_variant_get_child_value");
    static const auto getStrv = LookUpGtk<GetStrv>("g_variant_get_strv");
    static const auto variantUnref = LookUpGtk<Release>("g_variant_unref");
    static const auto objectUnref = LookUpGtk<Release>("g_object_unref");
    static const auto errorFree = LookUpGtk<Release>("g_error_free");
    static const auto freeMemory = LookUpGtk<Release>("g_free");
    if (!busGetSync || !callSync || !childValue || !getStrv || !variantUnref || !objectUnref || !errorFree ||
        !freeMemory)
        return false;
    constexpr int kSessionBus = 2;  // G_BUS_TYPE_SESSION
    // No flags: a server that the bus starts on demand answers too.
    constexpr int kNoFlags = 0;
    // The GUI thread waits for the answer: a server that hangs holds it up
    // for this long at most, not for the bus's 25 seconds.
    constexpr int kAnswerTimeoutMs = 2000;
    void* error = nullptr;
    void* bus = busGetSync(kSessionBus, nullptr, &error);
    if (!bus) {
        if (error)
            errorFree(error);
        return false;
    }
    void* reply = callSync(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", "GetCapabilities", nullptr, "(as)", kNoFlags,
                           kAnswerTimeoutMs, nullptr, &error);
    // The connection is released as soon as the call returns and before the reply is checked, so
    // both paths below are already rid of it.
    objectUnref(bus);
    if (!reply) {
        if (error)
            errorFree(error);
        return false;
    }
    // A reply of type "(as)" is a tuple whose only child, at index 0, is the array of capability
    // names.
    void* capabilities = childValue(reply, 0);
    std::size_t count = 0;
    const char** names = getStrv(capabilities, &count);
    bool markup = false;
    for (std::size_t i = 0; i < count; ++i)
        markup = markup || std::strcmp(names[i], "body-markup") == 0;
    // The array is freed before the variants because g_variant_get_strv's strings point into
    // `capabilities`; only the array itself is freed, not each string.
    freeMemory(static_cast<void*>(names));
    variantUnref(capabilities);
    variantUnref(reply);
    return markup;
#else
    return false;
#endif
}
