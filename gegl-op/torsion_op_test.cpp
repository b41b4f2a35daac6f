// torquel:torsion loaded by GEGL from the built module: its properties as
// GIMP sees them, its renders against the engine's final render of the same
// bytes (the bytes `torquel render` writes), deep and RGBA buffers, a
// reduced level, and two operations rendered at once on GEGL's threads.
#include <gegl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <memory>
#include <vector>

#include "engine/picture_render.h"
#include "gegl-op/op_properties.h"
#include "gegl-op/op_render.h"

namespace {

class TorsionOp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_setenv("GEGL_MIPMAP_RENDERING", "1", TRUE);
        gegl_init(nullptr, nullptr);
        gegl_load_module_directory(TORQUEL_OP_MODULE_DIR);
        g_object_set(gegl_config(), "threads", 4, nullptr);
    }
};

struct Picture {
    int width = 0;
    int height = 0;
    int planes = 3;
    std::vector<uint8_t> bytes;
};

const Babl* Bytes(int planes) { return babl_format(planes == 4 ? "R'G'B'A u8" : "R'G'B' u8"); }

// The sample photo as GEGL loads it, with an alpha plane of its own when
// asked for one.
Picture Sample(int planes) {
    GeglNode* graph = gegl_node_new();
    GeglNode* load = gegl_node_new_child(graph, "operation", "gegl:load", "path", TORQUEL_SAMPLE_PHOTO, nullptr);
    const GeglRectangle box = gegl_node_get_bounding_box(load);
    Picture p;
    p.width = box.width;
    p.height = box.height;
    p.planes = planes;
    p.bytes.resize(size_t(box.width) * box.height * planes);
    gegl_node_blit(load, 1.0, &box, Bytes(planes), p.bytes.data(), GEGL_AUTO_ROWSTRIDE, GEGL_BLIT_DEFAULT);
    g_object_unref(graph);
    if (planes == 4)
        for (size_t i = 0; i < size_t(box.width) * box.height; ++i) p.bytes[i * 4 + 3] = uint8_t(i * 7 % 251);
    return p;
}

GeglBuffer* BufferOf(const Picture& p, const Babl* format) {
    const GeglRectangle box = {0, 0, p.width, p.height};
    GeglBuffer* buffer = gegl_buffer_new(&box, format);
    gegl_buffer_set(buffer, &box, 0, Bytes(p.planes), p.bytes.data(), GEGL_AUTO_ROWSTRIDE);
    return buffer;
}

// The nine property values, set on `node`.
void SetProperties(GeglNode* node, const int values[kOpPropertyCount]) {
    for (int i = 0; i < kOpPropertyCount; ++i) {
        const OpProperty& p = OpPropertyAt(i);
        if (p.boolean)
            gegl_node_set(node, p.name.c_str(), gboolean(values[i] != 0), nullptr);
        else
            gegl_node_set(node, p.name.c_str(), values[i], nullptr);
    }
}

// A graph: the buffer through torquel:torsion with these values.
struct Graph {
    GeglNode* graph = nullptr;
    GeglNode* op = nullptr;
    Graph(GeglBuffer* source, const int values[kOpPropertyCount]) {
        graph = gegl_node_new();
        GeglNode* input = gegl_node_new_child(graph, "operation", "gegl:buffer-source", "buffer", source, nullptr);
        op = gegl_node_new_child(graph, "operation", "torquel:torsion", nullptr);
        SetProperties(op, values);
        gegl_node_link(input, op);
    }
    ~Graph() { g_object_unref(graph); }
};

// The engine's final render of the same bytes, as `torquel render` does it.
std::vector<uint8_t> Expected(const Picture& p, const int props[kOpPropertyCount]) {
    int32_t values[kParameterCount];
    RenderValues(props, values);
    std::vector<uint8_t> out = p.bytes;
    const PicturePixels picture = PackedPicture(p.width, p.height, p.planes, p.bytes.data(), out.data(), nullptr);
    auto context = std::make_unique<PictureRenderContext>();
    EXPECT_EQ(RenderPicturePixels(*context, picture, values, PictureRenderPath::Final), 0);
    return out;
}

std::vector<uint8_t> Blit(GeglNode* node, const Picture& p) {
    const GeglRectangle box = {0, 0, p.width, p.height};
    std::vector<uint8_t> out(p.bytes.size());
    gegl_node_blit(node, 1.0, &box, Bytes(p.planes), out.data(), GEGL_AUTO_ROWSTRIDE, GEGL_BLIT_DEFAULT);
    return out;
}

size_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

const int kSettings[][kOpPropertyCount] = {
    {10, 50, 60, 60, 50, 50, 50, 0, 50},
    {0, 100, 0, 100, 100, 0, 100, 1, 100},
    {35, 20, 45, 71, 12, 66, 28, 0, 63},
};

}  // namespace

TEST_F(TorsionOp, PropertiesAndMenuKeysAreWhatGimpReads) {
    ASSERT_TRUE(gegl_has_operation("torquel:torsion"));
    guint count = 0;
    GParamSpec** specs = gegl_operation_list_properties("torquel:torsion", &count);
    ASSERT_EQ(count, guint(kOpPropertyCount));
    for (int i = 0; i < kOpPropertyCount; ++i) {
        const OpProperty& p = OpPropertyAt(i);
        GParamSpec* spec = specs[i];
        SCOPED_TRACE(p.name);
        EXPECT_EQ(std::string(spec->name), p.name);
        EXPECT_EQ(std::string(g_param_spec_get_nick(spec)), p.label);
        if (p.boolean) {
            ASSERT_TRUE(G_IS_PARAM_SPEC_BOOLEAN(spec));
            EXPECT_FALSE(G_PARAM_SPEC_BOOLEAN(spec)->default_value);
        } else {
            ASSERT_TRUE(G_IS_PARAM_SPEC_INT(spec));
            EXPECT_EQ(G_PARAM_SPEC_INT(spec)->minimum, p.minimum);
            EXPECT_EQ(G_PARAM_SPEC_INT(spec)->maximum, p.maximum);
            EXPECT_EQ(G_PARAM_SPEC_INT(spec)->default_value, p.defaultValue);
        }
    }
    g_free(specs);
    EXPECT_STREQ(gegl_operation_get_key("torquel:torsion", "gimp:menu-path"), "<Image>/Filters/Artistic");
    EXPECT_STREQ(gegl_operation_get_key("torquel:torsion", "gimp:menu-label"), "Torquel...");
}

TEST_F(TorsionOp, EightBitRendersAreTheFinalRendersBytes) {
    for (int planes : {3, 4}) {
        const Picture p = Sample(planes);
        GeglBuffer* source = BufferOf(p, Bytes(planes));
        for (const auto& settings : kSettings) {
            SCOPED_TRACE(std::to_string(planes) + " planes, line width " + std::to_string(settings[1]));
            Graph g(source, settings);
            const std::vector<uint8_t> expected = Expected(p, settings);
            EXPECT_EQ(Differing(Blit(g.op, p), expected), 0u);
            // The render changed the picture, and kept the alpha plane.
            EXPECT_GT(Differing(expected, p.bytes), 0u);
        }
        g_object_unref(source);
    }
}

TEST_F(TorsionOp, DeepBuffersKeepTheirOwnValuesWhereTheRenderLeftTheirEightBits) {
    const Picture p = Sample(4);
    // A 16-bit buffer whose samples round to the 8-bit picture's, with low
    // bits of their own that an 8-bit round trip would lose.
    const GeglRectangle box = {0, 0, p.width, p.height};
    const size_t count = size_t(p.width) * p.height;
    std::vector<uint16_t> deep(count * 4);
    for (size_t i = 0; i < count * 4; ++i) deep[i] = uint16_t(p.bytes[i] * 257 + (p.bytes[i] < 255 ? 3 : 0));
    const Babl* u16 = babl_format("R'G'B'A u16");
    GeglBuffer* source = gegl_buffer_new(&box, u16);
    gegl_buffer_set(source, &box, 0, u16, deep.data(), GEGL_AUTO_ROWSTRIDE);

    Graph g(source, kSettings[2]);
    std::vector<uint16_t> out(count * 4);
    gegl_node_blit(g.op, 1.0, &box, u16, out.data(), GEGL_AUTO_ROWSTRIDE, GEGL_BLIT_DEFAULT);
    const std::vector<uint8_t> expected = Expected(p, kSettings[2]);
    size_t wrong = 0, kept = 0;
    for (size_t i = 0; i < count * 4; ++i) {
        const bool left = i % 4 == 3 || expected[i] == p.bytes[i];
        kept += left;
        wrong += out[i] != (left ? deep[i] : expected[i] * 257);
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(kept, count);  // alpha and some colour samples the render left
    g_object_unref(source);
}

// GEGL renders a reduced level where its mipmap rendering is on (set for
// this process in SetUpTestSuite): a blit at half scale asks for level 1.
TEST_F(TorsionOp, AReducedLevelIsRenderedAsTheDialogPreviewsIt) {
    const Picture p = Sample(3);
    GeglBuffer* source = BufferOf(p, Bytes(3));
    Graph g(source, kSettings[2]);
    const GeglRectangle half = {0, 0, p.width >> 1, p.height >> 1};
    std::vector<uint8_t> shown(size_t(half.width) * half.height * 3);
    gegl_node_blit(g.op, 0.5, &half, Bytes(3), shown.data(), GEGL_AUTO_ROWSTRIDE, GEGL_BLIT_DEFAULT);

    std::vector<uint8_t> expected(shown.size());
    gegl_buffer_get(source, &half, 0.5, Bytes(3), expected.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    const std::vector<uint8_t> level = expected;
    int32_t values[kParameterCount];
    RenderValues(kSettings[2], values);
    ASSERT_EQ(RenderReducedLevel(expected, half.width, half.height, 3, p.width, p.height, values), 0);
    EXPECT_GT(Differing(expected, level), 0u);
    EXPECT_EQ(Differing(shown, expected), 0u);
    g_object_unref(source);
}

TEST_F(TorsionOp, TwoOperationsRenderedAtOnceEachEqualTheirSerialRender) {
    const Picture p = Sample(3);
    GeglBuffer* source = BufferOf(p, Bytes(3));
    std::vector<uint8_t> serial[2];
    for (int i = 0; i < 2; ++i) {
        Graph g(source, kSettings[i + 1]);
        serial[i] = Blit(g.op, p);
    }
    // Renders that trip over each other's state may never end: the test
    // stops the process rather than wait.
    std::atomic<bool> done{false};
    std::thread watchdog([&done] {
        for (int i = 0; i < 1200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (done) return;
        std::fprintf(stderr, "FAIL: two renders at once did not end within two minutes\n");
        std::_Exit(1);
    });
    for (int round = 0; round < 3; ++round) {
        Graph a(source, kSettings[1]), b(source, kSettings[2]);
        std::vector<uint8_t> together[2];
        std::thread first([&] { together[0] = Blit(a.op, p); });
        std::thread second([&] { together[1] = Blit(b.op, p); });
        first.join();
        second.join();
        EXPECT_EQ(Differing(together[0], serial[0]), 0u);
        EXPECT_EQ(Differing(together[1], serial[1]), 0u);
    }
    done = true;
    watchdog.join();
    g_object_unref(source);
}
