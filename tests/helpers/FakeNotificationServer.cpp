// fake-notification-server CAPABILITIES RECORD
//
// Stands in for a desktop's notification server on the session bus
// (DBUS_SESSION_BUS_ADDRESS): owns org.freedesktop.Notifications, announces
// CAPABILITIES (names separated by commas, none when empty) and appends the
// body of each notification it is sent to the file RECORD, each followed by
// a NUL byte, before it answers. Prints "ready" once it owns the name; runs
// until it is ended.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gio/gio.h>

namespace {

// The interface registered on the bus. Notify's fifth argument (child 4) is the body that OnCall
// records, and its reply is a notification id.
const char kInterface[] =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='Notify'>"
    "<arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/>"
    "</method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<method name='GetServerInformation'>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/>"
    "</method>"
    "</interface></node>";

// Shared by every call through the user data pointer given to g_bus_own_name. lastId is
// incremented before each successful Notify reply, so the first notification answers 1.
struct Server {
    std::string capabilities;
    std::string record;
    guint32 lastId = 0;
};

// Splits the comma-separated names and skips empty pieces. For example, "body,,actions," gives
// start 0 to end 4 "body", then start 5 to end 5 skipped, then start 6 to end 13 "actions", then
// start 14 equals the size and the loop stops. An empty string gives an empty array.
GVariant* Capabilities(const std::string& names)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    size_t start = 0;
    while (start < names.size()) {
        size_t end = names.find(',', start);
        if (end == std::string::npos)
            end = names.size();
        if (end > start)
            g_variant_builder_add(&builder, "s", names.substr(start, end - start).c_str());
        start = end + 1;
    }
    // Method replies are tuples, so the array is wrapped in one.
    return g_variant_new("(as)", &builder);
}

// Returns false if the open, the write or the close fails, so the caller answers an error instead
// of an id.
bool Record(const std::string& file, const char* body)
{
    std::FILE* out = std::fopen(file.c_str(), "ab");
    if (!out)
        return false;
    // The NUL is appended explicitly because it is the separator between entries; bodies may hold
    // newlines.
    const std::string entry = std::string(body) + '\0';
    const bool written = std::fwrite(entry.data(), 1, entry.size(), out) == entry.size();
    return std::fclose(out) == 0 && written;
}

void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
            GDBusMethodInvocation* invocation, gpointer data)
{
    auto& server = *static_cast<Server*>(data);
    const std::string name = method;
    if (name == "GetCapabilities") {
        g_dbus_method_invocation_return_value(invocation, Capabilities(server.capabilities));
    } else if (name == "Notify") {
        // The child is a new reference, released once the string has been written.
        GVariant* body = g_variant_get_child_value(parameters, 4);
        const bool recorded = Record(server.record, g_variant_get_string(body, nullptr));
        g_variant_unref(body);
        // A body that could not be recorded is answered with a D-Bus error, and lastId stays
        // unchanged.
        if (!recorded) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                       "not recorded");
            return;
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", ++server.lastId));
    } else if (name == "CloseNotification") {
        g_dbus_method_invocation_return_value(invocation, nullptr);
    } else {
        // Only GetServerInformation reaches this branch among the registered methods. It answers
        // name, vendor, version and specification version.
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(ssss)", "fake", "Quorvel tests", "1", "1.2"));
    }
}

void OnBus(GDBusConnection* connection, const gchar*, gpointer data)
{
    // Handles method calls only; there are no property getters or setters.
    static const GDBusInterfaceVTable table = {&OnCall, nullptr, nullptr, {}};
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
    g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications", node->interfaces[0], &table,
                                      data, nullptr, nullptr);
    g_dbus_node_info_unref(node);
}

void OnName(GDBusConnection*, const gchar*, gpointer)
{
    // Flushed at once so that a parent reading stdout through a pipe sees "ready" without waiting
    // for the buffer.
    std::printf("ready\n");
    std::fflush(stdout);
}

// Runs when the name cannot be owned or is taken away; the process ends with status 1.
void OnNameLost(GDBusConnection*, const gchar*, gpointer)
{
    std::fprintf(stderr, "fake-notification-server: the name was not had\n");
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv)
{
    // Wrong argument counts end with status 2 before anything touches the bus.
    if (argc != 3) {
        std::fprintf(stderr, "usage: fake-notification-server CAPABILITIES RECORD\n");
        return 2;
    }
    // Lives on main's stack while the loop runs, which is as long as the callbacks use it.
    Server server{argv[1], argv[2]};
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE, &OnBus, &OnName,
                   &OnNameLost, &server, nullptr);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
