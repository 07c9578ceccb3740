// Orthographic cameras: what part of the world is drawn where on the screen, and the conversions
// between world, viewport (0..1) and screen (pixels, origin bottom-left) positions both ways.
#pragma once

#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vask {

struct Ray {
    Vector3 origin, direction;
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClearFlags { SolidColor, Nothing };

class Camera : public Component {
public:
    Camera();
    ~Camera() override;

    bool orthographic = true;    // the game's views are all orthographic
    float orthographicSize = 5;  // half the view's height in world units
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    uint32_t cullingMask = 0xffffffffu;  // bit n draws objects of layer n
    float depth = 0;                     // cameras draw in increasing depth
    Rect rect{0, 0, 1, 1};               // normalized viewport on the screen
    float nearClipPlane = 0.3f, farClipPlane = 1000;

    // Width over height; follows the viewport unless set.
    float aspect() const;
    void SetAspect(float aspect) { _aspect = aspect; }
    void ResetAspect() { _aspect = 0; }
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;
    bool CullsLayer(int layer) const { return layer < 0 || layer > 31 || (cullingMask >> layer & 1u) == 0; }

    // z of a screen or viewport point is the distance in front of the camera; the result of a
    // conversion to one has that distance as its z.
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // The ray from the near plane through a screen point, along the view.
    Ray ScreenPointToRay(Vector3 screen) const;
    // The world box the camera sees (rotation included).
    Rect visibleWorldRect() const;
    // Column-major world-to-clip matrix for the renderer.
    void ViewProjection(float out[16]) const;

    // The first enabled camera tagged "MainCamera"; null when there is none.
    static Camera* main();
    // Enabled cameras on active objects, by depth, then creation order.
    static const std::vector<Camera*>& allCameras();
    static int allCamerasCount() { return static_cast<int>(allCameras().size()); }

private:
    float _aspect = 0;
    size_t _registryIndex = 0;
};

}  // namespace vask
