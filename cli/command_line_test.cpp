/*
 * Checks ParseCommandLine through argument lists written as a user would type them, without the
 * program name. The cases cover both option spellings mixed with files, "--" ending the options,
 * and help taking precedence over the command.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes `args` by copy so the program name can go in front; the parser expects the command at
// argv[1].
bool Parse(std::vector<const char*> args, Command& command, std::string& error) {
    args.insert(args.begin(), "torquel");
    return ParseCommandLine(int(args.size()), args.data(), command, error);
}

TEST(CommandLine, RenderTakesOptionsInEitherFormAndAnyOrder) {
    Command command;
    std::string error;
    ASSERT_TRUE(Parse({"render", "--set", "Mix=10", "in.png", "--preset=Braided", "out.png",
                       "--set=Angle=3,Radius=4", "--mask", "m.png", "-q"},
                      command, error))
        << error;
    EXPECT_EQ(command.kind, CommandKind::Render);
    EXPECT_EQ(command.render.input, "in.png");
    EXPECT_EQ(command.render.output, "out.png");
    EXPECT_EQ(command.render.preset, "Braided");
    EXPECT_EQ(command.render.mask, "m.png");
    EXPECT_EQ(command.render.setLists, (std::vector<std::string>{"Mix=10", "Angle=3,Radius=4"}));
    EXPECT_TRUE(command.render.quiet);
}

TEST(CommandLine, DoubleDashEndsOptions) {
    Command command;
    std::string error;
    // "--help" comes after "--", so neither the help scan nor ParseRender may treat it as an
    // option.
    ASSERT_TRUE(Parse({"render", "--", "-in.png", "--help"}, command, error)) << error;
    EXPECT_EQ(command.kind, CommandKind::Render);
    EXPECT_EQ(command.render.input, "-in.png");
    EXPECT_EQ(command.render.output, "--help");
}

TEST(CommandLine, HelpWinsAnywhereBeforeDoubleDash) {
    for (std::vector<const char*> args : std::vector<std::vector<const char*>>{
             {"--help"}, {"-h"}, {"help"}, {"render", "--help"}, {"presets", "-h"}}) {
        Command command;
        std::string error;
        // Prints the first argument on failure, since the loop runs several command lines.
        ASSERT_TRUE(Parse(args, command, error)) << args[0];
        EXPECT_EQ(command.kind, CommandKind::Help) << args[0];
    }
}

}  // namespace
