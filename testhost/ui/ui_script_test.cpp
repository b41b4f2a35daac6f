#include "testhost/ui/ui_script.h"

#include <gtest/gtest.h>

TEST(UiScriptLanguage, ProgramScriptsKeepTheirTextArguments) {
    std::vector<UiAction> actions;
    std::string error;
    ASSERT_TRUE(ParseUiScript("# a comment\n\nwait-ready\n  click 12 34\r\n"
                              "choose-preset C:\\Program Files\\Plug-Ins\\Velmora\\\n"
                              "expect-same-file a.8bf b.8bf\nwait-exit 10000\nwait-ready 500\n"
                              "expect-list #Last Used | Braided|SAVE USER PRESET\n",
                              ProgramDialect(), actions, error))
        << error;
    ASSERT_EQ(actions.size(), 7u);
    EXPECT_EQ(actions[0].verb, UiVerb::WaitReady);
    EXPECT_TRUE(actions[0].numbers.empty());
    EXPECT_EQ(actions[1].numbers, (std::vector<int32_t>{12, 34}));
    EXPECT_EQ(actions[2].text, "C:\\Program Files\\Plug-Ins\\Velmora\\");
    EXPECT_EQ(actions[2].line, 5);
    EXPECT_EQ(actions[3].words, (std::vector<std::string>{"a.8bf", "b.8bf"}));
    EXPECT_EQ(actions[4].numbers, std::vector<int32_t>{10000});
    EXPECT_EQ(actions[5].numbers, std::vector<int32_t>{500});
    EXPECT_EQ(actions[6].words, (std::vector<std::string>{"#Last Used", "Braided", "SAVE USER PRESET"}));
}

// One spelling in both drivers: key names in any case, the host's older
// name of expect-selected.
TEST(UiScriptLanguage, KeyNamesIgnoreCase) {
    for (const char* line : {"key Escape", "key escape", "key ESCAPE"}) {
        std::vector<UiAction> actions;
        std::string error;
        ASSERT_TRUE(ParseUiScript(line, ProgramDialect(), actions, error)) << error;
        EXPECT_EQ(actions.at(0).numbers.at(0), kUiKeyEscape) << line;
    }
    std::vector<UiAction> actions;
    std::string error;
    ASSERT_TRUE(ParseUiScript("key f1\nkey Enter\nkey q\nexpect-preset Floral\n", ProgramDialect(), actions, error))
        << error;
    EXPECT_EQ(actions[0].numbers[0], kUiKeyF1);
    EXPECT_EQ(actions[1].numbers[0], kUiKeyEnter);
    EXPECT_EQ(actions[2].numbers[0], 'Q');
    EXPECT_EQ(actions[3].verb, UiVerb::ExpectSelected);
}

TEST(UiScriptLanguage, ErrorsNameTheLine) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"wait-ready\nclikc 1 2\n", "line 2: unknown action 'clikc'"},
        {"click 1\n", "line 1: 'click' takes X Y [right]"},
        {"choose-preset\n", "line 1: 'choose-preset' takes a list entry"},
        {"expect-same-file a\n", "line 1: 'expect-same-file' takes A B"},
        {"wait-exit 1 2\n", "line 1: unexpected '2' after 'wait-exit'"},
        {"expect-entries many\n", "line 1: bad number 'many' (expect-entries takes N)"},
        // The host's own verbs are not the program driver's.
        {"drag 1 2 3 4\n", "line 1: unknown action 'drag'"},
        {"expect-value Mix 3\n", "line 1: unknown action 'expect-value'"},
    };
    for (const Case& c : cases) {
        std::vector<UiAction> actions;
        std::string error;
        EXPECT_FALSE(ParseUiScript(c.script, ProgramDialect(), actions, error)) << c.script;
        EXPECT_EQ(error, c.message) << c.script;
    }
}
