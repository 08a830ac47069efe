// A wireframe view of a 3D model read from a chunked model resource (main chunk 0x4D4D):
// the vertices drawn as single pixels or the faces as lines, turned in 2-degree steps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/module_handle.h"
#include "ui/widget.h"

constexpr uint32_t MESH_STYLE_POINTS = 1;
constexpr uint32_t MESH_STYLE_WIREFRAME = 2;

struct MeshVertex {
    double x, y, z;
};
struct MeshPoint {
    int32_t x, y;
};
struct MeshFace {
    uint32_t a, b, c;
};

class MeshWidget : public Widget {
public:
    MeshWidget(WidgetHost* host, uint32_t id);
    ~MeshWidget() override;
    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;

#ifdef _WIN32
    bool LoadModel(HMODULE module, HRSRC resource);
#endif
    // The parsing step of LoadModel on the resource's bytes.
    bool LoadModelBytes(const uint8_t* data, size_t size);
    void FreeModel();

    // Turns about the vertical axis (right and left) and the horizontal axis (up and down).
    void RotateRight();
    void RotateLeft();
    void RotateUp();
    void RotateDown();

    uint32_t style = MESH_STYLE_POINTS;
    std::vector<MeshVertex> vertices;
    std::vector<MeshPoint> projected;
    std::vector<MeshFace> faces;
    uint32_t vertexCount = 0, faceCount = 0;
    int32_t focalLength = 200;
    int32_t cameraDistance = 40;
    double cosStep, sinStep;
};
