/*
 * Reads one program's accessibility tree into a flat list. The constructor sets the process's
 * environment before it starts libatspi, because the library picks its bus from there.
 * applicationTree() then searches the desktop's children for the wanted process id and hands the
 * match to walk(), which adds a node before its children, so order and depth together keep the
 * tree's shape. A read that fails leaves an empty string or a skipped child and does not end the
 * walk.
 */
#include "accessible_tree.h"

#include <atspi/atspi.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace vizorel::e2e {

namespace {

// A tree far larger than the viewer's ends the walk rather than the test's patience.
constexpr int kMaxDepth = 20;
constexpr std::size_t kMaxNodes = 5000;

struct Unref {
    void operator()(AtspiAccessible* node) const { g_object_unref(node); }
};
using Node = std::unique_ptr<AtspiAccessible, Unref>;

struct Free {
    void operator()(gchar* text) const { g_free(text); }
};

// Takes ownership of a string from libatspi and frees it on return. Null, as after a failed read,
// becomes an empty string, since building a std::string from null is undefined.
std::string taken(gchar* text)
{
    const std::unique_ptr<gchar, Free> owner(text);
    return text ? std::string(text) : std::string();
}

// GLib wants the error pointer null on entry to a call, so it is reset after each one before being
// used again.
void clearError(GError*& error)
{
    if (error)
        g_error_free(error);
    error = nullptr;
}

void walk(AtspiAccessible* node, int depth, std::vector<AccessibleNode>& out)
{
    // Depth 20 is still read and 21 is not. The size is tested on entry to each node, so the list
    // never grows past 5000.
    if (depth > kMaxDepth || out.size() >= kMaxNodes)
        return;
    GError* error = nullptr;
    AccessibleNode read;
    read.depth = depth;
    read.name = taken(atspi_accessible_get_name(node, &error));
    clearError(error);
    read.role = taken(atspi_accessible_get_role_name(node, &error));
    clearError(error);
    out.push_back(read);
    const gint children = atspi_accessible_get_child_count(node, &error);
    clearError(error);
    for (gint i = 0; i < children; ++i) {
        // The child can vanish between the count and this read, hence the null test. The reference
        // is dropped at the end of each turn.
        const Node child(atspi_accessible_get_child_at_index(node, i, &error));
        clearError(error);
        if (child)
            walk(child.get(), depth + 1, out);
    }
}

}  // namespace

AccessibilityClient::AccessibilityClient(const std::string& sessionAddress)
{
    // libatspi finds the accessibility bus through the session bus; nothing of another session's.
    setenv("DBUS_SESSION_BUS_ADDRESS", sessionAddress.c_str(), 1);
    // libatspi would take an address from this variable, or from the X display's root window,
    // before asking the session bus.
    unsetenv("AT_SPI_BUS_ADDRESS");
    unsetenv("DISPLAY");
    if (atspi_init() != 0)
        throw std::runtime_error("libatspi was already in use in this process");
}

AccessibilityClient::~AccessibilityClient()
{
    atspi_exit();
}

std::vector<AccessibleNode> AccessibilityClient::applicationTree(pid_t pid) const
{
    std::vector<AccessibleNode> tree;
    const Node desktop(atspi_get_desktop(0));
    if (!desktop)
        return tree;
    GError* error = nullptr;
    const gint applications = atspi_accessible_get_child_count(desktop.get(), &error);
    clearError(error);
    for (gint i = 0; i < applications; ++i) {
        const Node application(atspi_accessible_get_child_at_index(desktop.get(), i, &error));
        clearError(error);
        if (!application)
            continue;
        const guint owner = atspi_accessible_get_process_id(application.get(), &error);
        clearError(error);
        if (owner != static_cast<guint>(pid))
            continue;
        // Names change as the program runs: read them from the program, not from a cache.
        atspi_accessible_set_cache_mask(application.get(), ATSPI_CACHE_NONE);
        atspi_accessible_clear_cache(application.get());
        walk(application.get(), 0, tree);
        break;
    }
    return tree;
}

}  // namespace vizorel::e2e
