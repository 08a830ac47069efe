/*
 * Parses a chunked model into vertices and faces, turns the vertices in place and projects them to
 * the screen on each draw. Loading empties the mesh first and hands over the new lists only when
 * all of them have been read, so a failed load leaves nothing to draw. Rotations overwrite the
 * stored vertices and therefore add up. Draw works out the projected points afresh from them, so a
 * rotation needs no further step before the next draw.
 */
#include "ui/mesh_widget.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double ROTATION_STEP = 0.034906585039833335;  // 2 degrees
// Projected points are held within this, far outside any surface, so that a vertex at
// or near the camera plane still gives a defined integer.
constexpr double PROJECTION_LIMIT = 1073741824.0;

// The low byte comes first: bytes 0x10, 0x41 give 0x4110.
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Copying the bytes allows a float at any offset, as records need not be aligned. Unlike ReadU16,
// this takes the bytes in the host's own order.
float ReadF32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// The limits are tested before the cast because converting an out-of-range double to int32_t is
// undefined. At the camera plane k is infinite: a v of 3 gives the upper limit, while a v of 0
// gives NaN and so the lower one.
int32_t Project(double k, double v) {
    const double p = std::trunc(k * v);
    if (!(p > -PROJECTION_LIMIT)) {  // also catches NaN
        return -int32_t(PROJECTION_LIMIT);
    }
    return p < PROJECTION_LIMIT ? int32_t(p) : int32_t(PROJECTION_LIMIT);
}

}  // namespace

MeshWidget::MeshWidget(WidgetHost* host, uint32_t id)
    : Widget(host, id), cosStep(std::cos(ROTATION_STEP)), sinStep(std::sin(ROTATION_STEP)) {}

MeshWidget::~MeshWidget() { FreeModel(); }

void MeshWidget::FreeModel() {
    vertices.clear();
    projected.clear();
    faces.clear();
    vertexCount = 0;
    faceCount = 0;
}

bool MeshWidget::LoadModelBytes(const uint8_t* data, size_t size) {
    FreeModel();
    if (data == nullptr || size == 0) {
        return false;
    }
    // The chunk ids are sought in this order; chunk lengths are not followed.
    static const uint16_t SOUGHT[] = {0x4D4D, 0x3D3D, 0x4000, 0x4100, 0x4110, 0x4120};
    size_t at = 0;
    std::vector<MeshVertex> readVertices;
    for (uint16_t id : SOUGHT) {
        // Ids may lie at odd offsets, so the search moves one byte at a time. It only goes
        // forward, so each id must lie behind the one found before it.
        while (at + 2 <= size && ReadU16(data + at) != id) {
            ++at;
        }
        if (at + 2 > size) {
            return false;
        }
        at += 2;
        // Only the id itself is stepped over here; the length and whatever else precedes the next
        // id are passed by the next search.
        if (id != 0x4110 && id != 0x4120) {
            continue;
        }
        // A list: a 4-byte length, a u16 count, then the records. A count reaching past
        // the end of the resource is a damaged model.
        if (size - at < 6) {
            return false;
        }
        const uint32_t count = ReadU16(data + at + 4);
        at += 6;
        // A vertex is three 4-byte floats. A face is three u16 indexes and two more bytes that are
        // skipped.
        const size_t record = id == 0x4110 ? 12 : 8;
        // Whole records left are compared with the count: 100 bytes hold 8 vertices, so a count of
        // 9 fails.
        if ((size - at) / record < count) {
            return false;
        }
        if (id == 0x4110) {
            readVertices.resize(count);
            // Both bounds start at 0, so the extent includes 0. Heights from 0 to 80 are shifted
            // by 40 and end up between -40 and 40.
            double lowest = 0, highest = 0;
            for (uint32_t i = 0; i < count; ++i, at += 12) {
                MeshVertex& v = readVertices[i];
                v.x = double(ReadF32(data + at)) * 10.0;
                v.y = double(ReadF32(data + at + 4)) * 10.0;
                v.z = double(ReadF32(data + at + 8)) * 10.0;
                lowest = std::min(lowest, v.z);
                highest = std::max(highest, v.z);
            }
            const double shift = (highest - lowest) / 2;
            for (MeshVertex& v : readVertices) {
                v.z -= shift;
            }
        } else {
            std::vector<MeshFace> readFaces(count);
            for (uint32_t i = 0; i < count; ++i, at += 8) {
                readFaces[i] = {ReadU16(data + at), ReadU16(data + at + 2), ReadU16(data + at + 4)};
                // A face naming a vertex the model lacks would be drawn from outside the list.
                if (readFaces[i].a >= readVertices.size() || readFaces[i].b >= readVertices.size() ||
                    readFaces[i].c >= readVertices.size()) {
                    return false;
                }
            }
            // Reached only after each face index was checked against these vertices, which lets
            // Draw index projected by f.a, f.b and f.c directly.
            vertices = std::move(readVertices);
            faces = std::move(readFaces);
        }
    }
    vertexCount = uint32_t(vertices.size());
    faceCount = uint32_t(faces.size());
    projected.resize(vertexCount);
    return true;
}

// The new x waits in a local because the z line still needs the old one. From x = 10, z = 0 one
// step gives about x = 9.994, z = -0.349.
void MeshWidget::RotateRight() {
    for (MeshVertex& v : vertices) {
        const double x = v.x * cosStep + v.z * sinStep;
        v.z = v.z * cosStep - v.x * sinStep;
        v.x = x;
    }
}

// The same turn with the sine's sign reversed, so it undoes one RotateRight up to rounding.
void MeshWidget::RotateLeft() {
    for (MeshVertex& v : vertices) {
        const double x = v.x * cosStep - v.z * sinStep;
        v.z = v.z * cosStep + v.x * sinStep;
        v.x = x;
    }
}

void MeshWidget::RotateUp() {
    for (MeshVertex& v : vertices) {
        const double y = v.y * cosStep - v.z * sinStep;
        v.z = v.y * sinStep + v.z * cosStep;
        v.y = y;
    }
}

void MeshWidget::RotateDown() {
    for (MeshVertex& v : vertices) {
        const double y = v.y * cosStep + v.z * sinStep;
        v.z = v.z * cosStep - v.y * sinStep;
        v.y = y;
    }
}

void MeshWidget::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
                      int32_t clipBottom) {
    if (vertices.empty()) {
        return;
    }
    projected.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const MeshVertex& v = vertices[i];
        // With the default 200 and 40, a vertex at z = 0 gets k = -5, so x = 10 lands 50 pixels
        // left of absoluteX. At z = 40 the divisor is 0, which Project copes with.
        const double k = double(focalLength) / (v.z - double(cameraDistance));
        // Like every widget, at its absolute position, so a mesh inside a parent draws
        // where the parent puts it.
        projected[i].x = int32_t(int64_t(Project(k, v.x)) + absoluteX);
        projected[i].y = int32_t(int64_t(Project(k, v.y)) + absoluteY);
    }
    // Points win when both style bits are set.
    if (style & MESH_STYLE_POINTS) {
        for (const MeshPoint& p : projected) {
            // Column 0 and row 0 are left out, the same bounds WalkLine uses for lines.
            if (p.x > 0 && p.x < clipRight && p.y > 0 && p.y < clipBottom) {
                WritePixel(bits, format, PixelIndex(format, stride, p.x, p.y), colour, effectiveTransparency);
            }
        }
    } else if (style & MESH_STYLE_WIREFRAME) {
        LineParams line = SolidLineParams(bits, format, stride, colour, effectiveTransparency, clipRight, clipBottom);
        for (const MeshFace& f : faces) {
            const MeshPoint& a = projected[f.a];
            const MeshPoint& b = projected[f.b];
            const MeshPoint& c = projected[f.c];
            line.x0 = a.x, line.y0 = a.y, line.x1 = b.x, line.y1 = b.y;
            DrawLine(&line);
            line.x0 = b.x, line.y0 = b.y, line.x1 = c.x, line.y1 = c.y;
            DrawLine(&line);
        }
    }
}
