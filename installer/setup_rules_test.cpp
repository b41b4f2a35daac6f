/*
 * Checks the setup decisions on plain strings and hand-made payload lists, so it needs no module,
 * registry or disk. The cases go from the bitness tag through the exclusion list to the finished
 * plan and the builds it lacks. Resource names are given in upper case and targets are expected in
 * the prettified form, which ties the plan to the preset name rules as well.
 */
#include "installer/setup_rules.h"

#include <gtest/gtest.h>

TEST(SetupRules, BuildChoiceFollowsTheFolderTagAndTheSystem) {
    const std::vector<Build> both = {Build::X64, Build::X86};
    const std::vector<Build> x86 = {Build::X86};
    const std::vector<Build> x64 = {Build::X64};
    struct Case {
        const char* folder;
        BitnessTag tag;
        std::vector<Build> on64;
    } cases[] = {
        {"C:\\Editor\\Plug-Ins\\Velmora\\", BitnessTag::Untagged, both},
        {"C:\\Program Files (x86)\\Editor\\Plug-Ins\\", BitnessTag::Bits32, x86},
        {"C:\\Editor (64 Bit)\\Plug-Ins\\", BitnessTag::Bits64, x64},
        // "(64" wins over "86)" anywhere in the text.
        {"C:\\Program Files (x86)\\Editor (64 Bit)\\", BitnessTag::Bits64, x64},
        // Plain substrings: "(X64)" holds no "(64", "(X86)" holds "86)".
        {"C:\\Program Files (X86)\\", BitnessTag::Bits32, x86},
        {"C:\\Editor (X64)\\", BitnessTag::Untagged, both},
        {"******** BROWSE ********", BitnessTag::Untagged, both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(TagOf(c.folder), c.tag);
        EXPECT_EQ(ChooseBuilds(c.folder, true), c.on64);
        // Without a 64-bit system the tag has no say: even a folder tagged 64-bit gets x86 alone.
        EXPECT_EQ(ChooseBuilds(c.folder, false), x86);
    }
}

TEST(SetupRules, ExclusionListHoldsTwentyTagsAndMatchesInsideNames) {
    ExclusionList list;
    EXPECT_FALSE(list.Excludes("TORQUEL.8BF"));
    list.Add("QUEL");
    EXPECT_TRUE(list.Excludes("TORQUEL(X64).8BF"));
    EXPECT_FALSE(list.Excludes("torquel.8bf"));  // case-sensitive
    // "QUEL" already holds one of the 20 places, so T0# to T18# fill the other 19 and T19# to T24#
    // are dropped. The closing "#" keeps T1# from matching inside T19#, which would hide the drop.
    for (int i = 0; i < 25; ++i) list.Add("T" + std::to_string(i) + "#");
    EXPECT_EQ(list.tags().size(), 20u);
    EXPECT_TRUE(list.Excludes("XT18#X"));
    EXPECT_FALSE(list.Excludes("XT19#X"));  // the 21st tag was dropped
}

TEST(SetupRules, PlanWritesTheChosenBuildsUnderTheirPrettyNames) {
    const std::vector<PayloadResource> payload = {{kPayloadTypeX86, "TORQUEL.8BF"},
                                                  {kPayloadTypeX64, "TORQUEL(X64).8BF"}};
    ExclusionList none;
    auto plan = PlanInstall("C:\\Ps\\Plug-Ins\\Velmora\\", true, none, payload);
    ASSERT_EQ(plan.size(), 2u);
    // The payload lists x86 first, yet x64 leads the plan: the order of the builds comes before
    // the order of the resources.
    EXPECT_EQ(plan[0].type, kPayloadTypeX64);
    EXPECT_EQ(plan[0].resourceName, "TORQUEL(X64).8BF");
    EXPECT_EQ(plan[0].target, "C:\\Ps\\Plug-Ins\\Velmora\\Torquel(X64).8bf");
    EXPECT_NE(plan[0].temporary, plan[0].target);
    // rfind with position 0 tests for a prefix. The temporary file has to lie in the target's
    // folder, so that renaming it never crosses to another volume.
    EXPECT_EQ(plan[0].temporary.rfind("C:\\Ps\\Plug-Ins\\Velmora\\", 0), 0u);
    EXPECT_EQ(plan[1].target, "C:\\Ps\\Plug-Ins\\Velmora\\Torquel.8bf");

    plan = PlanInstall("C:\\Editor (64 Bit)\\", true, none, payload);
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].target, "C:\\Editor (64 Bit)\\Torquel(X64).8bf");
    plan = PlanInstall("C:\\Program Files (x86)\\", true, none, payload);
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].target, "C:\\Program Files (x86)\\Torquel.8bf");
    plan = PlanInstall("C:\\Editor (64 Bit)\\", false, none, payload);
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].type, kPayloadTypeX86);

    ExclusionList product;
    // The tag is part of both resource names, so neither build is left to plan.
    product.Add("TORQUEL");
    EXPECT_TRUE(PlanInstall("C:\\Ps\\", true, product, payload).empty());
    // A build missing from the module is not planned; the plan is then
    // refused for every folder that needs it.
    EXPECT_EQ(PlanInstall("C:\\Ps\\", true, none, {payload[1]}).size(), 1u);
}

TEST(SetupRules, BuildsLeftOutAreTheNeededOnesWithoutAFile) {
    const PayloadResource x86 = {kPayloadTypeX86, "TORQUEL.8BF"};
    const PayloadResource x64 = {kPayloadTypeX64, "TORQUEL(X64).8BF"};
    // leftOut follows the order of ChooseBuilds, x64 before x86. A 64-bit tag on a 32-bit system
    // still needs x86, so a payload with x64 alone plans nothing there and leaves x86 out.
    const struct {
        const char* folder;
        bool system64;
        std::vector<PayloadResource> payload;
        std::vector<Build> leftOut;
    } cases[] = {
        {"C:\\Ps\\", true, {x86, x64}, {}},
        {"C:\\Ps\\", true, {x64}, {Build::X86}},
        {"C:\\Ps\\", true, {x86}, {Build::X64}},
        {"C:\\Ps\\", true, {}, {Build::X64, Build::X86}},
        {"C:\\Program Files (x86)\\", true, {x64}, {Build::X86}},
        {"C:\\Program Files (x86)\\", true, {x86}, {}},
        {"C:\\Editor (64 Bit)\\", true, {x64}, {}},
        {"C:\\Editor (64 Bit)\\", false, {x64}, {Build::X86}},
        {"C:\\Editor (64 Bit)\\", false, {x86}, {}},
    };
    ExclusionList none;
    for (const auto& c : cases) {
        const auto plan = PlanInstall(c.folder, c.system64, none, c.payload);
        EXPECT_EQ(BuildsLeftOut(c.folder, c.system64, plan), c.leftOut)
            << c.folder << (c.system64 ? " 64" : " 32") << " with " << c.payload.size() << " modules";
    }
}
