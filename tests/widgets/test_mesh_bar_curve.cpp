/*
 * Builds small models, level meters and curves in memory, drives the widgets through their public
 * calls and checks both the numbers they store and the exact pixels they paint. Models come from a
 * byte builder whose calls chain in the order the chunks must appear, and curves are checked
 * against a separate double-precision construction. Widgets are drawn either alone or as children
 * of an offset parent, which shows whether drawing starts from the absolute position. Expected
 * pixel sets rest on one line rule throughout: a line paints its end point but not its start
 * point.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/ui/canvas.h"
#include "ui/bar_meter_widget.h"
#include "ui/curve_widget.h"
#include "ui/mesh_widget.h"
#include "ui/widget_host.h"

namespace {

// A chunked model written out byte by byte: the chunk ids the loader seeks, a vertex
// list and a face list. Chunk lengths are filler: the loader does not follow them.
class ModelBytes {
public:
    // Low byte first, so the stream is little-endian whatever the host's own byte order; U32 keeps
    // that order by sending its low half first.
    ModelBytes& U16(uint16_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
        return *this;
    }
    ModelBytes& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    // Copies the bit pattern with memcpy, since reading a float through an integer pointer would
    // break the aliasing rules. 1.0f becomes 0x3F800000 and is stored as 00 00 80 3F.
    ModelBytes& F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    // Opens the nested chunks down to the one that holds the lists, so it has to come before
    // Vertices and Faces. It writes 28 bytes: three id and length pairs of 6 bytes, the 4-byte
    // name, and a last pair of 6. The truncation offsets in the damaged-model test depend on this
    // size.
    ModelBytes& Header() {
        U16(0x4D4D).U32(0).U16(0x3D3D).U32(0).U16(0x4000).U32(0);
        bytes.insert(bytes.end(), {'t', 'r', 'i', 0});  // object name
        return U16(0x4100).U32(0);
    }
    // Takes x, y, z in turn, so the size must be a multiple of 3: the count is size / 3 rounded
    // down, while the loop writes whatever floats it is given. The chunk takes 8 bytes plus 12 for
    // each vertex.
    ModelBytes& Vertices(const std::vector<float>& xyz) {
        U16(0x4110).U32(0).U16(uint16_t(xyz.size() / 3));
        for (float f : xyz) {
            F32(f);
        }
        return *this;
    }
    // Takes three vertex indices per face; a size that is not a multiple of 3 would read past the
    // end of the vector. A face takes 8 bytes, because a flags word follows its indices. Indices
    // are not checked against the vertex list, which lets a test write a face that points nowhere.
    ModelBytes& Faces(const std::vector<uint16_t>& abc) {
        U16(0x4120).U32(0).U16(uint16_t(abc.size() / 3));
        for (size_t i = 0; i < abc.size(); i += 3) {
            U16(abc[i]).U16(abc[i + 1]).U16(abc[i + 2]).U16(7);  // flags
        }
        return *this;
    }
    std::vector<uint8_t> bytes;
};

// A triangle that, at the default focal length and camera distance (k = 200 / -40 = -5)
// on a mesh at (60, 60), projects to (10, 10), (110, 10) and (60, 110).
std::vector<uint8_t> Triangle() {
    // The loader multiplies coordinates by 10, so vertex (1, 1, 0) becomes (10, 10, 0) and lands
    // at 60 - 5 * 10 = 10 on both axes. The z values are all 0, so centring leaves them alone. The
    // stream is 88 bytes long: 28 of header, 44 of vertices and 16 of faces.
    return ModelBytes().Header().Vertices({1, 1, 0, -1, 1, 0, 0, -1, 0}).Faces({0, 1, 2}).bytes;
}

}  // namespace

TEST(MeshWidget, LoadsScalesAndCentresTheModel) {
    MeshWidget mesh(nullptr, 0);
    // Scaled by 10, the z values 2 and 4 become 20 and 40. The x and y values are scaled but not
    // centred, which is why 0.5 is expected back as 5 and -1 as -10.
    const auto bytes = ModelBytes().Header().Vertices({0.5f, -1, 2, 3, 0.25f, 4}).Faces({0, 1, 1}).bytes;
    ASSERT_TRUE(mesh.LoadModelBytes(bytes.data(), bytes.size()));
    ASSERT_EQ(mesh.vertexCount, 2u);
    ASSERT_EQ(mesh.faceCount, 1u);
    // z spans 0 (the lowest starts there) to 40, so 20 is taken off every z.
    EXPECT_DOUBLE_EQ(mesh.vertices[0].x, 5.0);
    // A y of -10 also shows that centring applies to z alone: the y values -10 and 2.5 are not
    // moved to balance around 0.
    EXPECT_DOUBLE_EQ(mesh.vertices[0].y, -10.0);
    EXPECT_DOUBLE_EQ(mesh.vertices[0].z, 0.0);
    EXPECT_DOUBLE_EQ(mesh.vertices[1].x, 30.0);
    EXPECT_DOUBLE_EQ(mesh.vertices[1].z, 20.0);
    EXPECT_EQ(mesh.faces[0].a, 0u);
    EXPECT_EQ(mesh.faces[0].c, 1u);
}

// A failed load must leave an empty mesh, not the model that was there before.
TEST(MeshWidget, DamagedModelsLoadNothing) {
    const auto good = Triangle();
    // Drops the flags word and the high byte of the last index, so the cut falls inside the only
    // face record.
    std::vector<uint8_t> truncatedFaces(good.begin(), good.end() - 3);
    // The header takes 28 bytes and the id, length and count of the vertex list 8 more, so 40
    // bytes end after the first float of a list that announces three vertices.
    std::vector<uint8_t> truncatedVertices(good.begin(), good.begin() + 40);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"no face list", ModelBytes().Header().Vertices({1, 1, 0}).bytes},
        {"no main chunk", std::vector<uint8_t>(good.begin() + 2, good.end())},
        {"face list cut short", truncatedFaces},
        {"vertex list cut short", truncatedVertices},
        {"face names a missing vertex", ModelBytes().Header().Vertices({1, 1, 0}).Faces({0, 0, 3}).bytes},
    };
    for (const auto& c : cases) {
        MeshWidget mesh(nullptr, 0);
        // Loading a good model first gives the failing load something to clear; on a fresh widget
        // the checks for an empty mesh would pass even if the loader cleared nothing.
        ASSERT_TRUE(mesh.LoadModelBytes(good.data(), good.size()));
        EXPECT_FALSE(mesh.LoadModelBytes(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(mesh.vertexCount, 0u) << c.what;
        EXPECT_TRUE(mesh.vertices.empty()) << c.what;
        Canvas canvas(120, 120, 32);
        // The wireframe is drawn by way of the faces, so faces kept from the good model would
        // index a vertex list that is now empty.
        mesh.style = MESH_STYLE_WIREFRAME;
        canvas.Draw(mesh);
        EXPECT_TRUE(canvas.ChangedFrom(0).empty()) << c.what;
    }
}

// The style selects what is painted: the vertices with the style the widget starts with, two edges
// per face as a wireframe, and nothing for a value that is neither.
TEST(MeshWidget, DrawsPointsOrWireframe) {
    const auto bytes = Triangle();
    MeshWidget mesh(nullptr, 0);
    ASSERT_TRUE(mesh.LoadModelBytes(bytes.data(), bytes.size()));
    mesh.SetRect(60, 60, 0, 0);
    mesh.colour = 0xFFFFFF;

    Canvas points(120, 120, 32);
    points.Draw(mesh);
    // Each vertex is a single pixel, so the set must match exactly.
    EXPECT_EQ(points.ChangedFrom(0), (PixelSet{{10, 10}, {110, 10}, {60, 110}}));

    mesh.style = MESH_STYLE_WIREFRAME;
    Canvas wire(120, 120, 32);
    wire.Draw(mesh);
    const PixelSet drawn = wire.ChangedFrom(0);
    // The probes are edge midpoints: (10, 10) to (110, 10) gives (60, 10), (110, 10) to (60, 110)
    // gives (85, 60), and the side left open would pass through (35, 60).
    EXPECT_TRUE(drawn.count({60, 10}));   // a to b
    EXPECT_TRUE(drawn.count({85, 60}));   // b to c
    EXPECT_FALSE(drawn.count({35, 60}));  // c back to a is not drawn
    EXPECT_TRUE(wire.GuardIntact());

    // A style that is neither points nor wireframe must paint nothing rather than fall back to one
    // of them.
    mesh.style = 4;
    Canvas none(120, 120, 32);
    none.Draw(mesh);
    EXPECT_TRUE(none.ChangedFrom(0).empty());
}

// Projection divides by z minus the camera distance, so a vertex level with the camera has no
// finite position. The test does not fix where such vertices go, only that drawing them leaves the
// canvas guard intact in both styles.
TEST(MeshWidget, VerticesAtOrBehindTheCameraStayOnTheSurface) {
    // Scaled, the z values are 0, 0 and 80; centring takes 40 off, leaving -40, -40 and 40. At a
    // camera distance of 40 the third vertex therefore has a divisor of 0.
    const auto bytes = ModelBytes().Header().Vertices({1, 1, 0, 0, 0, 0, -1, 1, 8}).Faces({0, 1, 2}).bytes;
    for (int32_t distance : {0, 40}) {
        for (uint32_t style : {MESH_STYLE_POINTS, MESH_STYLE_WIREFRAME}) {
            MeshWidget mesh(nullptr, 0);
            ASSERT_TRUE(mesh.LoadModelBytes(bytes.data(), bytes.size()));
            mesh.cameraDistance = distance;  // 0 and 40 put vertices on the camera plane
            mesh.style = style;
            mesh.colour = 0xFFFFFF;
            mesh.SetRect(30, 30, 0, 0);
            Canvas canvas(60, 60, 32);
            canvas.Draw(mesh);
            EXPECT_TRUE(canvas.GuardIntact()) << distance << " " << style;
        }
    }
}

// Right and left turn x and z about the y axis, up and down turn y and z about the x axis. The
// coordinate on the axis must come back unchanged.
TEST(MeshWidget, RotationsTurnByTwoDegrees) {
    const double c = std::cos(M_PI / 90), s = std::sin(M_PI / 90);
    const struct {
        // A pointer to member lets one loop run the four turns, which share a signature.
        void (MeshWidget::*turn)();
        MeshVertex expected;  // of the vertex (10, 20, 30)
    } cases[] = {
        {&MeshWidget::RotateRight, {10 * c + 30 * s, 20, 30 * c - 10 * s}},
        {&MeshWidget::RotateLeft, {10 * c - 30 * s, 20, 30 * c + 10 * s}},
        {&MeshWidget::RotateUp, {10, 20 * c - 30 * s, 20 * s + 30 * c}},
        {&MeshWidget::RotateDown, {10, 20 * c + 30 * s, 30 * c - 20 * s}},
    };
    // The widget's step is 2 degrees to 17 digits, about 5e-14 rad short of pi / 90.
    for (const auto& k : cases) {
        MeshWidget mesh(nullptr, 0);
        // Vertices are set directly, bypassing the loader, so they are neither scaled nor centred
        // and the expected values follow from the plain rotation formulas.
        mesh.vertices = {{10, 20, 30}};
        (mesh.*k.turn)();
        // The step's shortfall of about 5e-14 rad moves a point at radius 36 by about 2e-12, well
        // inside this tolerance.
        EXPECT_NEAR(mesh.vertices[0].x, k.expected.x, 1e-10);
        EXPECT_NEAR(mesh.vertices[0].y, k.expected.y, 1e-10);
        EXPECT_NEAR(mesh.vertices[0].z, k.expected.z, 1e-10);
    }
    // 180 steps make a whole turn; opposite turns undo each other.
    MeshWidget mesh(nullptr, 0);
    mesh.vertices = {{10, 20, 30}};
    // The shortfall adds up over the 180 steps to about 9e-12 rad, or 3e-10 at the radius of 32 in
    // the x-z plane. That is why the checks after this loop allow 1e-9 instead of 1e-10.
    for (int i = 0; i < 180; ++i) {
        mesh.RotateRight();
    }
    mesh.RotateUp();
    mesh.RotateDown();
    EXPECT_NEAR(mesh.vertices[0].x, 10, 1e-9);
    EXPECT_NEAR(mesh.vertices[0].y, 20, 1e-9);
    EXPECT_NEAR(mesh.vertices[0].z, 30, 1e-9);
}

// The bar lies one pixel inside the frame, so a meter 52 high has 50 pixels of travel. Half of the
// range gives a height of 25 and a top edge at 52 - 1 - 25 = 26.
TEST(BarMeterWidget, BarGrowsUpwardInsideTheFrame) {
    BarMeterWidget meter(nullptr, 0, 0);
    meter.colour = 0x00FF00;
    // Copies the colour to the frame box; assigning the field alone does not reach the child. The
    // bar keeps its own red, which the pixel checks rely on.
    meter.OnColourChanged();
    meter.SetRect(0, 0, 20, 52);
    meter.SetValue(50);
    EXPECT_EQ(meter.barBox->height, 25);
    EXPECT_EQ(meter.barBox->y, 26);
    EXPECT_EQ(meter.barBox->width, 18);
    EXPECT_EQ(meter.frameBox->width, 20);
    EXPECT_EQ(meter.frameBox->height, 52);

    Canvas canvas(30, 60, 32);
    canvas.Draw(meter);
    // Rows 26 and 50 are the first and last of the bar, and row 25 just above it must be
    // untouched.
    EXPECT_EQ(canvas.Raw(5, 26), 0xFF0000u);
    EXPECT_EQ(canvas.Raw(5, 50), 0xFF0000u);
    EXPECT_EQ(canvas.Raw(5, 25), 0u);
    EXPECT_EQ(canvas.Raw(0, 30), 0x00FF00u);  // frame
    EXPECT_EQ(canvas.Raw(19, 51), 0x00FF00u);
    EXPECT_TRUE(canvas.GuardIntact());
}

// The second constructor argument is the number of level lines, here 3. Offsets count pixels up
// from the bottom edge, and the range starts at 0 to 100, so the value 50 gives 50 * 50 / 100 =
// 25.
TEST(BarMeterWidget, RangeClampsLinesAndValue) {
    BarMeterWidget meter(nullptr, 3, 0);
    meter.SetRect(0, 0, 20, 52);
    meter.SetLine(0, 50);
    meter.SetLine(1, 5);
    meter.SetLine(2, -20);
    EXPECT_EQ(meter.lineOffsets[0], 25);
    EXPECT_EQ(meter.lineOffsets[2], 0);  // held at the bottom
    meter.SetValue(80);
    // Narrowing the range pulls in the lines and the value that now lie outside it: 50 drops to
    // 10, -20 rises to 0 and the meter's 80 drops to 10. Offsets are recomputed for the lines that
    // were moved.
    meter.SetRange(0, 10);
    EXPECT_FLOAT_EQ(meter.lineValues[0], 10);
    EXPECT_EQ(meter.lineOffsets[0], 50);  // the top of the travel
    // The offset comes from the old range: 5 of 100 over 50 pixels is 2.5, truncated to 2.
    // UpdateLine is what brings it up to date, and 5 of 10 then gives 25.
    EXPECT_EQ(meter.lineOffsets[1], 2);   // inside the range: keeps its old offset
    EXPECT_FLOAT_EQ(meter.lineValues[2], 0);
    EXPECT_FLOAT_EQ(meter.value, 10);
    EXPECT_EQ(meter.barBox->height, 50);
    meter.UpdateLine(1);
    EXPECT_EQ(meter.lineOffsets[1], 25);
    // SetLine does not clamp to the range, so the offset is held instead, and at the full height
    // of 52 rather than at the 50 pixels of travel.
    meter.SetLine(0, 1000);
    EXPECT_EQ(meter.lineOffsets[0], 52);  // held at the widget's height

    meter.colour = 0xFFFFFF;
    Canvas canvas(20, 52, 32);
    canvas.Draw(meter);
    // The bar is 50 pixels high at this point and covers this pixel too, so finding the line's
    // colour here shows that lines are painted over the bar.
    EXPECT_EQ(canvas.Raw(10, 52 - 25), 0xFFFFFFu);  // line 1 at offset 25
    EXPECT_TRUE(canvas.GuardIntact());
}

TEST(BarMeterWidget, EmptyRangeAndBadIndicesAreHarmless) {
    BarMeterWidget meter(nullptr, 1, 0);
    meter.SetRect(0, 0, 20, 52);
    meter.SetLine(0, 3);
    // A range of zero width would make the scaling divide by zero; the expected result is a length
    // and an offset of 0, even for a value above the range.
    meter.SetRange(5, 5);
    meter.SetValue(7);
    EXPECT_EQ(meter.barBox->height, 0);
    EXPECT_EQ(meter.lineOffsets[0], 0);
    // With one line the valid index is 0. Both of these calls must return without touching the
    // line arrays.
    meter.SetLine(1, 50);  // past the last line
    meter.UpdateLine(99);
    meter.SetRange(0, 1);
    // Scaled to pixels, 1e30 is far beyond what an int32_t can hold, and converting such a float
    // directly is undefined in C++. The test pins the stored value and the canvas guard but not
    // the resulting height.
    meter.SetValue(1e30f);  // stored unclamped; the bar stays a defined size
    EXPECT_FLOAT_EQ(meter.value, 1e30f);
    Canvas canvas(20, 52, 32);
    canvas.Draw(meter);
    EXPECT_TRUE(canvas.GuardIntact());
}

// The widget's colour and transparency go to the frame box alone; the bar box stays red with
// transparency 0.
TEST(BarMeterWidget, FrameFollowsColourAndTransparency) {
    BarMeterWidget meter(nullptr, 0, 0);
    meter.colour = 0x123456;
    meter.OnColourChanged();
    meter.SetTransparency(90);
    EXPECT_EQ(meter.frameBox->colour, 0x123456u);
    EXPECT_EQ(meter.frameBox->transparency, 90u);
    EXPECT_EQ(meter.barBox->colour, 0xFF0000u);
    EXPECT_EQ(meter.barBox->transparency, 0u);
}

namespace {

// De Casteljau's construction in double: an independent reference for the curve.
void DeCasteljau(std::vector<double> p, double t, double* x, double* y) {
    for (size_t n = p.size() / 2; n > 1; --n) {
        for (size_t k = 0; k + 1 < n; ++k) {
            p[2 * k] = p[2 * k] * (1 - t) + p[2 * k + 2] * t;
            p[2 * k + 1] = p[2 * k + 1] * (1 - t) + p[2 * k + 3] * t;
        }
    }
    *x = p[0];
    *y = p[1];
}

}  // namespace

// Four segments give five points, both ends included, at t = i / 4. For two control points the
// curve is the straight line between them, so (8, 4) * i / 4 is (2i, i).
TEST(CurveWidget, TwoPointsMakeEvenlySpacedLine) {
    CurveWidget curve(nullptr, 0);
    const float xy[] = {0, 0, 8, 4};
    curve.SetControlPoints(2, xy, 4);
    ASSERT_EQ(curve.pointCount, 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(curve.points[2 * i], 2.0f * i);
        EXPECT_FLOAT_EQ(curve.points[2 * i + 1], 1.0f * i);
    }
    // The widget grew to hold the points.
    EXPECT_EQ(curve.width, 8);
    EXPECT_EQ(curve.height, 4);
}

TEST(CurveWidget, MatchesDeCasteljau) {
    // A cubic with a negative coordinate, a curve of six control points, and three coincident
    // points, where the blend weights must add up to 1 for the curve to stay at (5, 5).
    const std::vector<std::vector<float>> controls = {
        {3, 7, 40, 90, 75, -10, 100, 50},
        {0, 0, 10, 30, 20, 0, 30, 30, 40, 0, 50, 30},
        {5, 5, 5, 5, 5, 5},
    };
    for (const auto& c : controls) {
        CurveWidget curve(nullptr, 0);
        const uint32_t n = uint32_t(c.size() / 2);
        curve.SetControlPoints(n, c.data(), 16);
        ASSERT_EQ(curve.pointCount, 17u);
        // Sixteenths are exact in binary, so the reference adds no rounding error of its own
        // through t.
        for (uint32_t i = 0; i <= 16; ++i) {
            double x, y;
            DeCasteljau(std::vector<double>(c.begin(), c.end()), i / 16.0, &x, &y);
            // Single-precision sums of terms up to about 10 times the coordinates.
            EXPECT_NEAR(curve.points[2 * i], x, 1e-3) << n << " " << i;
            EXPECT_NEAR(curve.points[2 * i + 1], y, 1e-3) << n << " " << i;
        }
    }
}

// Too few or too many control points must leave no points, and zero segments must not lead to a
// division by the segment count.
TEST(CurveWidget, DegenerateInputsDrawNothing) {
    const float xy[] = {1, 2, 3, 4};
    CurveWidget curve(nullptr, 0);
    curve.SetControlPoints(0, xy, 4);
    EXPECT_EQ(curve.pointCount, 0u);
    curve.SetControlPoints(2, xy, 0);  // no segments: the first point only
    ASSERT_EQ(curve.pointCount, 1u);
    EXPECT_FLOAT_EQ(curve.points[0], 1);
    // The array really holds one point more than the limit, so the count is what gets refused, not
    // a short buffer. The point left by the previous call must be dropped as well.
    std::vector<float> many(2 * (CURVE_MAX_CONTROL_POINTS + 1), 1.0f);
    curve.SetControlPoints(CURVE_MAX_CONTROL_POINTS + 1, many.data(), 4);
    EXPECT_EQ(curve.pointCount, 0u);
    Canvas canvas(10, 10, 32);
    canvas.Draw(curve);
    EXPECT_TRUE(canvas.ChangedFrom(0).empty());
}

TEST(CurveWidget, DrawsSegmentsFromItsAbsoluteOrigin) {
    CurveWidget curve(nullptr, 0);
    curve.colour = 0xFFFFFF;
    curve.SetRect(5, 5, 0, 0);
    const float xy[] = {0, 0, 20, 0};
    curve.SetControlPoints(2, xy, 2);
    Canvas canvas(40, 20, 32);
    canvas.Draw(curve);
    // Two segments give points at x 5, 15 and 25 after the widget's offset. They paint 6 to 15 and
    // 16 to 25: the joint at 15 is filled as the end of the first segment, and pixel 5 stays clear
    // as the start of the curve.
    EXPECT_EQ(canvas.ChangedFrom(0), RectPixels(6, 5, 25, 5));
    EXPECT_TRUE(canvas.GuardIntact());
}

namespace {

// The pixels of a solid line by its rule: n = the longer side's steps, the start point
// left out; axis-parallel lines only.
void AddAxisLine(PixelSet* out, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // For axis-parallel lines one difference is 0 and the other is n or -n, so the divisions below
    // are exact in both directions. Equal end points give n = 0 and add nothing.
    const int32_t n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int32_t k = 1; k <= n; ++k) {
        out->insert({x0 + (x1 - x0) * k / n, y0 + (y1 - y0) * k / n});
    }
}

}  // namespace

TEST(MeshWidget, NestedModelBelowZeroDrawsEveryFace) {
    // Every z is -4, i.e. -40 scaled: with lowest -40 and highest 0 (both tracked from
    // 0), 20 comes off, so z = -60 and k = 200 / (-60 - 40) = -2.
    const auto bytes =
        ModelBytes().Header().Vertices({1, 1, -4, -1, 1, -4, -1, -1, -4, 1, -1, -4}).Faces({0, 1, 2, 2, 3, 0}).bytes;
    // The host comes first because the widgets are constructed with its address, and locals are
    // destroyed in reverse order, so it also outlives the parent.
    WidgetHost host("");
    Widget parent(&host, 0);
    auto* mesh = new MeshWidget(&host, 0);
    parent.AddChild(mesh);
    mesh->visible = 1;
    parent.SetRect(20, 30, 100, 100);
    // A child's rectangle is relative to its parent, so (40, 30) inside (20, 30) projects around
    // (60, 60). Using the relative position would shift the whole square.
    mesh->SetRect(40, 30, 0, 0);  // absolute (60, 60)
    ASSERT_TRUE(mesh->LoadModelBytes(bytes.data(), bytes.size()));
    for (const MeshVertex& v : mesh->vertices) {
        EXPECT_DOUBLE_EQ(v.z, -60.0);
    }
    mesh->style = MESH_STYLE_WIREFRAME;
    mesh->colour = 0xFFFFFF;
    Canvas canvas(120, 120, 32);
    canvas.Draw(parent);
    // Vertices at (40, 40), (80, 40), (80, 80), (40, 80); each face draws a to b and b to c.
    PixelSet expected;
    // The first face supplies the top and right sides, the second the bottom and left. Each line
    // omits its start, but the line before it ends there, and the last one ends at (40, 40), so
    // the square closes without a gap.
    AddAxisLine(&expected, 40, 40, 80, 40);
    AddAxisLine(&expected, 80, 40, 80, 80);
    AddAxisLine(&expected, 80, 80, 40, 80);
    AddAxisLine(&expected, 40, 80, 40, 40);
    EXPECT_EQ(canvas.ChangedFrom(0), expected);
}

TEST(MeshWidget, PointsOnTheSurfacesFirstRowOrColumnAreNotDrawn) {
    // z 0 everywhere: k = -5, so x scaled by -50 plus the widget's 20.
    const auto bytes = ModelBytes()
                           .Header()
                           .Vertices({0.4f, 0, 0, 0, 0.4f, 0, 0.2f, 0.2f, 0, -0.3f, -0.3f, 0, -0.4f, 0, 0, 0, -0.4f, 0})
                           .Faces({0, 1, 2})
                           .bytes;
    MeshWidget mesh(nullptr, 0);
    ASSERT_TRUE(mesh.LoadModelBytes(bytes.data(), bytes.size()));
    mesh.SetRect(20, 20, 0, 0);
    mesh.colour = 0xFFFFFF;
    Canvas canvas(40, 40, 32);
    canvas.Draw(mesh);
    // (0, 20), (20, 0), (40, 20) and (20, 40) lie on column or row 0 or at the clip edges.
    EXPECT_EQ(canvas.ChangedFrom(0), (PixelSet{{10, 10}, {35, 35}}));
    EXPECT_TRUE(canvas.GuardIntact());
}

// Growth depends on the position within the parent, while drawing uses the absolute origin, so the
// two offsets are kept different here to tell them apart.
TEST(CurveWidget, GrowsAndDrawsFromItsPlaceInsideAParent) {
    WidgetHost host("");
    Widget parent(&host, 0);
    auto* curve = new CurveWidget(&host, 0);
    parent.AddChild(curve);
    curve->visible = 1;
    parent.SetRect(10, 10, 60, 40);
    curve->SetRect(5, 3, 0, 0);  // absolute (15, 13)
    curve->colour = 0xFFFFFF;
    const float xy[] = {0, 0, 20, 8};
    curve->SetControlPoints(2, xy, 4);  // (0, 0), (5, 2), (10, 4), (15, 6), (20, 8)
    // It grows to trunc(p) less its own position: 20 - 5 and 8 - 3.
    EXPECT_EQ(curve->width, 15);
    EXPECT_EQ(curve->height, 5);
    EXPECT_EQ(curve->x, 5);
    EXPECT_EQ(curve->y, 3);
    Canvas canvas(60, 40, 32);
    canvas.Draw(parent);
    Canvas reference(60, 40, 32);
    // The reference paints the four segments with the line routine directly, at end points worked
    // out by hand from (15, 13), so slanted pixels need no rule of their own in the test.
    LineParams line = SolidLineParams(reference.Bits(), &reference.format, reference.Stride(), 0xFFFFFF, 0, 60, 40);
    for (int32_t i = 0; i < 4; ++i) {
        line.x0 = 15 + 5 * i, line.y0 = 13 + 2 * i, line.x1 = 20 + 5 * i, line.y1 = 15 + 2 * i;
        DrawLine(&line);
    }
    EXPECT_EQ(canvas.ChangedFrom(0), reference.ChangedFrom(0));
    // Four segments with a longer side of 5 paint 5 pixels each. The last point is at x = 35,
    // beyond the curve's own right edge at 15 + 15 = 30, so a full count also shows that the curve
    // is not clipped to its own rectangle.
    EXPECT_EQ(canvas.ChangedFrom(0).size(), 20u);
}

// No value is set and the expected set has no bar in it, so just the frame and one level line are
// compared.
TEST(BarMeterWidget, LevelLinesInsideAParentSpanTheMeter) {
    WidgetHost host("");
    Widget parent(&host, 0);
    auto* meter = new BarMeterWidget(&host, 1, 0);
    parent.AddChild(meter);
    meter->visible = 1;
    parent.SetRect(10, 10, 50, 80);
    meter->SetRect(4, 6, 20, 52);  // absolute (14, 16)
    meter->colour = 0xFFFFFF;
    meter->OnColourChanged();
    meter->SetLine(0, 50);  // offset 25: row 16 + 52 - 25
    Canvas canvas(60, 90, 32);
    canvas.Draw(parent);
    // The frame is the meter's rectangle; the line adds the row between its sides.
    PixelSet expected = RectPixels(14, 16, 33, 16);
    for (const auto& p : RectPixels(14, 67, 33, 67)) expected.insert(p);
    for (int32_t y = 16; y <= 67; ++y) {
        expected.insert({14, y});
        expected.insert({33, y});
    }
    for (const auto& p : RectPixels(14, 43, 33, 43)) expected.insert(p);
    EXPECT_EQ(canvas.ChangedFrom(0), expected);
}
