/*
 * Predicts from the environment whether one of the platforms Qt would try can start, and words the
 * reason when none can. The decision takes its environment lookup and its X server probe as
 * parameters; the overload without parameters supplies the real ones. Only an xcb entry is ever
 * probed.
 */
#include "app/display_check.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace vizorel {

namespace {

// A variable that exists but is empty counts as not set.
bool isSet(const char* value)
{
    return value && *value;
}

// "wayland;xcb" to its platform names, each without its ":options".
std::vector<std::string> platformNames(std::string_view list)
{
    std::vector<std::string> names;
    while (!list.empty()) {
        const std::size_t end = list.find(';');
        std::string_view entry = list.substr(0, end);
        // With no ':' find gives npos and the entry stays whole: "xcb:a=b;;vnc" yields "xcb" and
        // "vnc", the empty entry being skipped.
        entry = entry.substr(0, entry.find(':'));
        if (!entry.empty())
            names.emplace_back(entry);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    }
    return names;
}

}  // namespace

std::optional<std::string> displayProblem(const EnvironmentLookup& environment, const XServerProbe& xServerAnswers)
{
    const char* display = environment("DISPLAY");
    const bool wayland = isSet(environment("WAYLAND_DISPLAY")) || isSet(environment("WAYLAND_SOCKET"));
    const char* chosen = environment("QT_QPA_PLATFORM");
    // An unset, empty or separators-only value such as ";" yields no names and so falls to the
    // default choice below.
    std::vector<std::string> names = platformNames(chosen ? chosen : "");
    const bool defaultPlatform = names.empty();
    if (defaultPlatform)
        names = {wayland ? "wayland" : "xcb"};

    // Qt takes the first platform of the list that starts. Wayland's client finds the compositor's
    // socket itself, and the platforms without a server need nothing.
    for (const std::string& name : names) {
        // The isSet test must come first: display may be null, and the probe takes a std::string.
        if (name != "xcb" || (isSet(display) && xServerAnswers(display)))
            return std::nullopt;
    }
    if (isSet(display))
        return "vizorel: cannot connect to the X display \"" + std::string(display)
               + "\" (DISPLAY); start it inside a desktop session or set DISPLAY to a running X server";
    if (defaultPlatform)
        return "vizorel: no display: neither DISPLAY nor WAYLAND_DISPLAY is set; start it inside a desktop "
               "session or set DISPLAY (for example DISPLAY=:0)";
    // chosen cannot be null here: without it names would have been empty and the default branch
    // taken.
    return "vizorel: no display: QT_QPA_PLATFORM is \"" + std::string(chosen)
           + "\" but DISPLAY is not set; set DISPLAY (for example DISPLAY=:0) or another QT_QPA_PLATFORM";
}

std::optional<std::string> displayProblem()
{
    return displayProblem([](const char* name) { return std::getenv(name); },
                          [](const std::string& display) {
                              xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
                              const bool answers = xcb_connection_has_error(connection) == 0;
                              // xcb_connect returns a connection object even on failure, so it is
                              // released in both cases.
                              xcb_disconnect(connection);
                              return answers;
                          });
}

}  // namespace vizorel
