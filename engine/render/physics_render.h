// GamePhysicsRender: the physics world's debug drawer. During the sub-steps
// of a fixed step the world draws shapes, joints, bounding boxes and centres
// of mass into two dynamic buffers (a line strip and a triangle strip, pieces
// joined by invisible vertices); the frame then draws both over the scene.
#pragma once

#include <box2d/box2d.h>

#include "engine/core/game_physics.h"
#include "engine/core/tarvik_math.h"
#include "engine/render/game_render.h"

extern float g_physicsDebugAlpha;  // "physicsDebugAlpha", 0.5

class GamePhysicsRender : public PhysicsDebugDraw {
 public:
  static constexpr int kBufferVertices = 100000;
  static constexpr int kCircleSegments = 32;

  // Locks both buffers whole (discarding) and restarts the counts.
  void BeginFrame() override;
  // Unlocks with the bytes written and turns counts into primitive counts.
  void EndFrame() override;

  void DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
  void DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
  void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
  void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) override;
  void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
  void DrawTransform(const b2Transform& xf) override;
  // A filled square of size pixels on screen.
  void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override;

  void AddCircleOutline(const Vector2& centre, float radius, float startAngle, uint32_t argb);
  void AddCircleFill(const Vector2& centre, float radius, float startAngle, uint32_t argb);
  // A segment in its own colour (alpha included), put through xf.
  void AddSegment(const Vector2& p1, const Vector2& p2, const Color& color, const XForm2& xf);

  // The instance's buffers at device set-up and release; also installs the
  // instance as the physics world's drawer.
  static void InitDeviceObjects();
  static void ReleaseDeviceObjects();
  // Draws the triangles, then the lines of the last physics update.
  static void Render();
  static GamePhysicsRender& Get();

  int lineCount = 0;      // vertices written, then the strip's primitives
  int triangleCount = 0;
  const GameVertexBuffer& GetLineBuffer() const { return lineBuffer; }
  const GameVertexBuffer& GetTriangleBuffer() const { return triangleBuffer; }

 private:
  uint32_t ShapeColor(const b2Color& color) const;
  bool LineRoom(int k) const { return lines && lineCount + k < kBufferVertices; }
  bool TriangleRoom(int k) const { return triangles && triangleCount + k < kBufferVertices; }
  void Line(const Vector2& p, uint32_t argb);
  void Triangle(const Vector2& p, uint32_t argb);
  void Segment(const Vector2& p1, const Vector2& p2, uint32_t argb);

  GameVertexBuffer lineBuffer;
  GameVertexBuffer triangleBuffer;
  ColorVertex* lines = nullptr;      // cursors' base while locked
  ColorVertex* triangles = nullptr;
  gfx::Device* device = nullptr;
};
