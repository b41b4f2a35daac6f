#include "plugin/dialog/store_document.h"

#include <gtest/gtest.h>

#include <vector>

#include "host_interface/plugin_interface.h"
#include "toolkit/jelement.h"
#include "toolkit/jpreview.h"
#include "toolkit/test_surface.h"

namespace {

// A control that keeps whatever value it is given.
class ValueElement : public JElement {
public:
    explicit ValueElement(JContext* context) : JElement(context, "value") {}
    int32_t HandleMouse(HWND, UINT, WPARAM, LPARAM) override { return 0; }
    void Draw(HDC) override {}
    int32_t GetValue() override { return value; }
    void SetValue(int32_t v) override { value = v; }
    int32_t value = 0;
};

TEST(StoreDocument, LinksTheDialogsHostAndControlsWhileTheHostIsOpen) {
    SettingsStore store;
    StoreDocument document(store);
    {
        TestSurface surface(&document);
        EXPECT_EQ(store.dialog, &document.Link());
        EXPECT_EQ(document.Link().host, surface.host);
        ASSERT_NE(store.controls, nullptr);

        // Registered through the context, as element constructors do.
        ValueElement* a = new ValueElement(&surface.context);
        ValueElement* b = new ValueElement(&surface.context);
        store.controls->SetValue(1, 42);
        EXPECT_EQ(b->value, 42);
        EXPECT_EQ(a->value, 0);
        EXPECT_EQ(store.controls->GetValue(1), 42);
        EXPECT_EQ(store.controls->GetValue(2), 0) << "no element 2";
        store.controls->SetValue(-1, 5);
        store.controls->SetValue(150, 5);
    }
    // Teardown cut the links; the settings code no longer reaches controls.
    EXPECT_EQ(document.Link().host, nullptr);
    EXPECT_EQ(store.controls, nullptr);
}

TEST(StoreDocument, ThePaneShowsTheHostImageAndIsUnlinkedWithTheDialog) {
    // 7 x 5 pixels of 4 planes, rows padded differently in each buffer.
    std::vector<uint8_t> in(5 * 31), out(5 * 29), mask(5 * 9);
    FilterRecord record = {};
    record.imageSize.h = 7;
    record.imageSize.v = 5;
    record.inData = in.data();
    record.inRowBytes = 31;
    record.outData = out.data();
    record.outRowBytes = 29;
    record.haveMask = 1;
    record.maskData = mask.data();
    record.maskRowBytes = 9;
    SettingsStore store;
    InitSettingsStore(store, &record, kSettingsSubkey);
    store.planes = 4;
    store.renderScale = 1.5f;
    StoreDocument document(store);

    JPreviewImage image;
    ASSERT_TRUE(document.PreviewImage(image));
    EXPECT_EQ(image.pixels, in.data());
    EXPECT_EQ(image.rowBytes, 31);
    EXPECT_EQ(image.planes, 4);
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.height, 5);
    EXPECT_EQ(image.mask, mask.data());
    EXPECT_EQ(image.maskRowBytes, 9);
    EXPECT_EQ(image.scratch, out.data()) << "the output buffer serves as scratch";
    EXPECT_EQ(image.scratchRowBytes, 29);
    EXPECT_EQ(image.scale, 1.5f);

    record.haveMask = 0;
    ASSERT_TRUE(document.PreviewImage(image));
    EXPECT_EQ(image.mask, nullptr) << "a mask the host does not announce is not used";

    {
        TestSurface surface(&document);
        auto* pane = new JPreview(&surface.context, {0, 0, 0, 0});
        pane->Init({5, 17, 25, 37});
        EXPECT_EQ(document.Link().preview, pane);
    }
    EXPECT_EQ(document.Link().preview, nullptr);
}

}  // namespace
