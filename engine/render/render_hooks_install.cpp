// The render core's answers to the engine's ground floor: debug lines,
// physics outlines, screen quads and batch flushes drawn through g_render,
// installed at start-up so that core never includes the render floor.
#include "engine/core/render_hooks.h"
#include "engine/render/debug_render.h"
#include "engine/render/game_render.h"

namespace {

class CoreRenderHooks : public RenderHooks {
 public:
  CoreRenderHooks() { SetRenderHooks(this); }

  gfx::Device* GetDevice() override { return g_render ? g_render->GetDevice() : gfx::GetDevice(); }

  void AddDebugLine(const Vector2& start, const Vector2& end, float seconds, const Color& color) override {
    GameDebugRender::AddLine(start, end, seconds, color);
  }

  void AddPhysicsShape(const b2Shape* shape, uint32_t outlineArgb, const XForm2& xf, uint32_t fillArgb) override {
    if (g_render) g_render->AddPhysicsShape(shape, outlineArgb, xf, fillArgb);
  }

  void DrawScreenQuad(const Vector2& centre, const Vector2& halfSize, const Color& fill,
                      const Color& outline) override {
    if (!g_render) return;
    const gfx::Mat4 matrix =
        gfx::Mat4::Scaling(halfSize.x, -halfSize.y, 0.0f) * gfx::Mat4::Translation(centre.x, centre.y, 0.0f);
    // The render core skips a fill of alpha 0.
    g_render->DrawScreenSpace(matrix, g_render->quad, fill, 0);
    if (outline.a != 0.0f) g_render->DrawScreenSpace(matrix, g_render->quadOutline, outline, 0);
  }

  // Lines, then triangles; additive primitives go out in a second round.
  void FlushBatches() override {
    if (!g_render) return;
    g_render->FlushLines();
    g_render->FlushTriangles();
    if (g_render->batchAdditive) {
      g_render->FlushLines();
      g_render->FlushTriangles();
      g_render->batchAdditive = false;
    }
  }

  int GetRenderPass() override { return static_cast<int>(gRenderPass); }
};

CoreRenderHooks s_coreRenderHooks;

}  // namespace
