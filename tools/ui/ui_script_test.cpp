#include "tools/ui/ui_script.h"

#include <gtest/gtest.h>

TEST(UiScript, CommandsKeepTheirTextArguments) {
    std::vector<UiCommand> commands;
    std::string error;
    ASSERT_TRUE(ParseUiScript("# a comment\n\nwait-ready\n  click 12 34\r\n"
                              "choose-preset C:\\Program Files\\Plug-Ins\\Velmora\\\n",
                              commands, error))
        << error;
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].name, "wait-ready");
    EXPECT_EQ(commands[1].words, (std::vector<std::string>{"12", "34"}));
    EXPECT_EQ(commands[2].rest, "C:\\Program Files\\Plug-Ins\\Velmora\\");
    EXPECT_EQ(commands[2].line, 5);
}

TEST(UiScript, ErrorsNameTheLine) {
    std::vector<UiCommand> commands;
    std::string error;
    EXPECT_FALSE(ParseUiScript("wait-ready\nclikc 1 2\n", commands, error));
    EXPECT_EQ(error, "line 2: unknown command \"clikc\"");
    EXPECT_FALSE(ParseUiScript("click 1\n", commands, error));
    EXPECT_EQ(error, "line 1: wrong number of arguments for click");
    EXPECT_FALSE(ParseUiScript("choose-preset\n", commands, error));
}
