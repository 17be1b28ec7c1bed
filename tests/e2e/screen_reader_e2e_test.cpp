// The main window as a screen reader reads it: every control named in Slovak on the accessibility
// bus (AT-SPI), and the size labels telling the size of the picture shown.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "accessibility_bus.h"
#include "accessible_tree.h"
#include "pictures.h"
#include "support/temp_folder.h"
#include "viewer_run.h"
#include "virtual_desktop.h"
#include "wait_until.h"

namespace vizorel::e2e {
namespace {

// The toolbar's next button, 23 x 22 at top 2 of the client area.
constexpr int kNextCentreX = 207 + 11;
constexpr int kNextCentreY = 2 + 11;

using RoleAndName = std::pair<std::string, std::string>;

// Role and name must both match exactly on the same node, wherever it is in the tree. A label
// called "Šírka: 20" therefore does not count as "Šírka".
bool holds(const std::vector<AccessibleNode>& tree, const RoleAndName& wanted)
{
    return std::any_of(tree.begin(), tree.end(),
                       [&](const AccessibleNode& node) { return node.role == wanted.first && node.name == wanted.second; });
}

// Prints the tree for failure messages, one node a line, indented by two spaces for each level of
// depth.
std::string describe(const std::vector<AccessibleNode>& tree)
{
    std::ostringstream text;
    for (const AccessibleNode& node : tree)
        text << std::string(2 * node.depth, ' ') << "[" << node.role << "] '" << node.name << "'\n";
    return text.str();
}

// The members' order matters: the bus is built from the desktop's session and the client from the
// bus's address, and they are destroyed in reverse. The constructor's body runs after them all, so
// the folder exists when the picture is written.
class ScreenReader : public ::testing::Test {
protected:
    ScreenReader() { writeJpeg(folder.file("a.jpg"), 20, 10, {200, 40, 40}); }

    VirtualDesktop desktop;
    test::TempFolder folder;
    AccessibilityBus bus{desktop.session()};
    AccessibilityClient client{bus.sessionAddress()};
};

TEST_F(ScreenReader, EveryControlHasItsSlovakNameOnTheAccessibilityBus)
{
    ViewerRun viewer(desktop, folder.path(), "C.UTF-8", {}, bus.programEnvironment());
    const std::vector<RoleAndName> named = {
        {"push button", "Prvý"}, {"push button", "Predchádzajúci"}, {"push button", "Ďalší"},
        {"push button", "Posledný"}, {"list", "Priečinky"}, {"list", "Súbory"}, {"combo box", "Jednotka"},
        {"filler", "Obrázok"}, {"image", "Obrázok"}, {"label", "Šírka"}, {"label", "Výška"},
    };
    // Kept outside the lambda so that the last tree read is still there for the checks and
    // messages after the wait, even when it timed out.
    std::vector<AccessibleNode> tree;
    const bool allNamed = waitUntil([&] {
        tree = client.applicationTree(viewer.pid());
        return std::all_of(named.begin(), named.end(), [&](const RoleAndName& wanted) { return holds(tree, wanted); });
    });
    EXPECT_TRUE(allNamed) << describe(tree);
    EXPECT_TRUE(holds(tree, {"frame", kMainTitle})) << describe(tree);

    // Nothing a user acts on or reads is left without a name.
    const std::set<std::string> controls = {"push button", "list", "combo box", "label", "image"};
    // The list above finds missing names; this pass also catches a further control of these roles
    // that the list does not mention.
    for (const AccessibleNode& node : tree) {
        if (controls.contains(node.role)) {
            EXPECT_FALSE(node.name.empty()) << "[" << node.role << "] without a name in\n" << describe(tree);
        }
    }
}

TEST_F(ScreenReader, TheSizeLabelsTellTheSizeOfThePictureShown)
{
    ViewerRun viewer(desktop, folder.path(), "C.UTF-8", {}, bus.programEnvironment());
    std::vector<AccessibleNode> tree;
    // The bare name is awaited before the click, which shows that the label carries no size until
    // a picture is shown.
    ASSERT_TRUE(waitUntil([&] {
        tree = client.applicationTree(viewer.pid());
        return holds(tree, {"label", "Šírka"});
    })) << describe(tree);

    viewer.clickClient(kNextCentreX, kNextCentreY);
    ASSERT_TRUE(viewer.waitForPicture({200, 40, 40}, 20, 10));
    // The picture's pixels on the screen do not prove that the names have changed yet, so the tree
    // is read afresh until a single reading holds both sizes, the 20 and 10 of the fixture's
    // picture.
    EXPECT_TRUE(waitUntil([&] {
        tree = client.applicationTree(viewer.pid());
        return holds(tree, {"label", "Šírka: 20"}) && holds(tree, {"label", "Výška: 10"});
    })) << describe(tree);
}

}  // namespace
}  // namespace vizorel::e2e
