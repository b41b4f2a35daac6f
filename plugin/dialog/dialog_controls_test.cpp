#include "plugin/dialog/dialog_controls.h"

#include <gtest/gtest.h>

#include "toolkit/jslider.h"
#include "toolkit/test_surface.h"

namespace {

// Settings pushed into the dialog's sliders land within the sliders' range:
// a stored record may hold up to 255 in a field, and the controls show what
// they can. Parameters that name no element are skipped.
TEST(DialogControls, PushedSettingsAreLimitedToEachSlidersRange) {
    TestSurface surface;
    JSlider* sliders[3];
    for (int i = 0; i < 3; ++i) {
        const int top = 117 + 30 * i;
        sliders[i] = new JSlider(&surface.context, 121, {695, top, 795, top}, 4, 0x806d8007, "Slider",
                                 0x800a8014, "Slider", 2000 + i);
    }
    ASSERT_EQ(surface.context.elements[1], sliders[1]);

    SettingsStore store;
    InitSettingsStore(store, nullptr, kSettingsSubkey);
    FilterRun run;
    run.store = &store;
    DialogControls controls(&surface.context);
    store.controls = &controls;
    DefaultParameters(run.parameters);
    run.parameters[0] = 40;
    run.parameters[1] = 250;
    run.parameters[2] = -5;
    PushToControls(run);
    EXPECT_EQ(sliders[0]->GetValue(), 40);
    EXPECT_EQ(sliders[1]->GetValue(), 100);
    EXPECT_EQ(sliders[2]->GetValue(), 0);
    EXPECT_EQ(controls.GetValue(3), 0);
}

}  // namespace
