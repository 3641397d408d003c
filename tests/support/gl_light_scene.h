// What the GL lighting tests set a scene up with: one hidden GL context for
// the process, a control with no player focused on the origin, and a box
// that casts a shadow (drawn in the colour and shadow passes).
#pragma once

#include "engine/control/game_control_base.h"
#include "engine/core/game_object.h"
#include "engine/render/game_render.h"
#include "tests/support/hidden_gl_render.h"

inline HiddenGlContext& LightSceneGl() {
  static HiddenGlContext gl({64, 64});
  return gl;
}

class LightSceneControl : public GameControlBase {
 public:
  GameObject* GetPlayer() override { return nullptr; }
  Vector2 GetFocusPosInterpolated() override { return Vector2(); }
};

class ShadowBox : public GameObject {
 public:
  ShadowBox(const Vector2& at, const Vector2& half) : GameObject(XForm2(at, 0.0f)), half_(half) {
    SetXFormWorld(XForm2(at, 0.0f));
    SetXFormLast(XForm2(at, 0.0f));
  }
  void Render() override { g_render->DrawQuad(GetXFormWorld(), half_, Color(1, 1, 1, 1), 0); }

 private:
  Vector2 half_;
};
