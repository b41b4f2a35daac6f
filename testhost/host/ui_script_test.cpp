#include "testhost/host/ui_script.h"

#include <gtest/gtest.h>

#include "settings/parameters.h"

namespace {

TEST(UiScript, ParsesEveryAction) {
    const char* script =
        "# a comment, then a blank line\n"
        "\n"
        "wait-ready\n"
        "  drag 700 117 760 117 20   \n"
        "drag 1 2 3 4\n"
        "click 808 560 right\n"
        "double-click 5 6\n"
        "key escape\n"
        "key q\n"
        "type My Look`\n"
        "side-button 2\n"
        "choose-preset Torsion Field\n"
        "window Warning!\n"
        "screenshot out/dialog.png\n"
        "expect-value Line Width 40\n"
        "sleep 0\n"
        "wait-render\r\n"
        "type \">My Look  \"\n"
        "right-click 300 310\n"
        "wait-analysis\n";
    std::vector<UiAction> actions;
    std::string error;
    ASSERT_TRUE(ParseUiScript(script, HostDialect(), actions, error)) << error;
    ASSERT_EQ(actions.size(), 18u);
    EXPECT_EQ(actions[17].verb, UiVerb::WaitAnalysis);
    EXPECT_EQ(actions[15].text, ">My Look  ");
    EXPECT_EQ(actions[16].verb, UiVerb::Click);
    EXPECT_TRUE(actions[16].right);
    EXPECT_EQ(actions[16].numbers, (std::vector<int32_t>{300, 310}));

    EXPECT_EQ(actions[0].verb, UiVerb::WaitReady);
    EXPECT_EQ(actions[0].line, 3);
    EXPECT_EQ(actions[1].numbers, (std::vector<int32_t>{700, 117, 760, 117, 20}));
    EXPECT_EQ(actions[2].numbers.back(), kUiDefaultDragSteps);
    EXPECT_TRUE(actions[3].right);
    EXPECT_EQ(actions[3].numbers, (std::vector<int32_t>{808, 560}));
    EXPECT_FALSE(actions[4].right);
    EXPECT_EQ(actions[5].numbers[0], kUiKeyEscape);
    EXPECT_EQ(actions[6].numbers[0], 'Q');
    EXPECT_EQ(actions[7].text, "My Look`");
    EXPECT_EQ(actions[8].numbers[0], 2);
    EXPECT_EQ(actions[9].text, "Torsion Field");
    EXPECT_EQ(actions[10].text, "Warning!");
    EXPECT_EQ(actions[11].text, "out/dialog.png");
    EXPECT_EQ(actions[12].parameter, LineWidth);
    EXPECT_EQ(actions[12].numbers[0], 40);
    EXPECT_EQ(actions[14].verb, UiVerb::WaitRender);
    EXPECT_EQ(actions[14].line, 17);
}

TEST(UiScript, BadLinesNameTheirLineAndFault) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"jump 1 2", "line 2: unknown action 'jump'"},
        {"Click 1 2", "line 2: unknown action 'Click'"},
        {"move 10", "line 2: 'move' takes X Y"},
        {"move 10 abc", "line 2: bad number 'abc' (move takes X Y)"},
        {"move -1 5", "line 2: bad number '-1' (move takes X Y)"},
        {"move 1 2 3", "line 2: unexpected '3' after 'move'"},
        {"click 1 2 left", "line 2: expected 'right' or nothing, not 'left'"},
        {"double-click 1 2 right", "line 2: unexpected 'right' after 'double-click'"},
        {"right-click 1 2 right", "line 2: unexpected 'right' after 'right-click'"},
        {"right-click 1", "line 2: 'right-click' takes X Y"},
        {"drag 1 2 3 4 0", "line 2: bad number '0' (drag takes STEPS from 1 to 1000)"},
        {"drag 1 2 3", "line 2: 'drag' takes X1 Y1 X2 Y2 [STEPS]"},
        {"sleep 1.5", "line 2: bad number '1.5' (sleep takes MS)"},
        {"sleep 99999999999", "line 2: bad number '99999999999' (sleep takes MS)"},
        {"wait-render now", "line 2: unexpected 'now' after 'wait-render'"},
        {"key", "line 2: 'key' takes one key name"},
        {"key Home", "line 2: unknown key 'Home'"},
        {"key 7", "line 2: unknown key '7'"},
        {"side-button 3", "line 2: bad number '3' (side-button takes 1 or 2)"},
        {"type", "line 2: 'type' takes TEXT"},
        {"window", "line 2: 'window' takes a window title"},
        {"screenshot", "line 2: 'screenshot' takes FILE.png"},
        {"choose-preset", "line 2: 'choose-preset' takes a list entry"},
        {"wait-ready soon", "line 2: bad number 'soon' (wait-ready takes [MS])"},
        {"expect-client 905", "line 2: 'expect-client' takes W H"},
        // The setup driver's own verbs are not the host's.
        {"pick-folder C:\\", "line 2: unknown action 'pick-folder'"},
        {"wait-exit", "line 2: unknown action 'wait-exit'"},
        {"expect-value Mix", "line 2: 'expect-value' takes NAME N"},
        {"expect-value Colour 5", "line 2: no parameter named 'Colour'"},
        {"expect-value Mix lots", "line 2: bad number 'lots'"},
    };
    for (const Case& c : cases) {
        std::vector<UiAction> actions;
        std::string error;
        EXPECT_FALSE(ParseUiScript(std::string("wait-ready\n") + c.line + "\nwait-render\n", HostDialect(), actions, error))
            << c.line;
        EXPECT_EQ(error, c.message) << c.line;
    }
}

}  // namespace
