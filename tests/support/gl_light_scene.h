// What the GL lighting tests set a scene up with: one hidden GL context for
// the process, a control with no player focused on the origin, a box that
// casts a shadow (drawn in the colour and shadow passes), and the fixture
// that puts them together over a 512 x 288 device.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/control/game_control_base.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_object.h"
#include "engine/render/game_render.h"
#include "engine/render/lighting/game_light.h"
#include "tests/support/hidden_gl_render.h"
#include "tests/support/light_scene_camera.h"
#include "tests/support/saved_globals.h"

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

// The real GL device (512 x 288, no GL error or misuse allowed by the end)
// with "lightMask" and "circle" loaded, a LightSceneControl and a 16:9 camera
// at the origin with zoom 150 (the view +-133 x +-75), point filtering, no
// normal mapping and the game's light and shadow-map sizes. The pipeline's
// targets are left to the test or its fixture. Without a display every test
// skips (fails under REQUIRE_GL=1); a fixture that derives returns from its
// own SetUp when IsSkipped() or HasFatalFailure().
struct GlLightSceneTest : ::testing::Test {
  std::unique_ptr<HiddenGlRender> gl;
  gfx::Device* device = nullptr;  // owned by gl
  GameRender* render = nullptr;   // owned by gl
  std::unique_ptr<LightSceneControl> control;
  GameCamera* camera = nullptr;
  SavedGlobals saved;

  void SetUp() override {
    SKIP_WITHOUT_HIDDEN_GL(LightSceneGl());
    saved.SaveAll(g_render, g_camera, g_gameControl, GameControlBase::frameInterpolation, g_usePointFiltering,
                  g_normalMappingEnable, g_lightEnable, g_emissiveLightEnable, g_backgroundLightEnable,
                  g_ambientLightColor, g_lightTextureSize, g_shadowMapTextureSize, g_shadowCastScale,
                  g_shadowSoftening, GameLight::showTexture);
    GameControlBase::frameInterpolation = 0.0f;
    g_usePointFiltering = true;
    g_normalMappingEnable = false;
    g_lightTextureSize = 256.0f;
    g_shadowMapTextureSize = 512.0f;
    g_shadowCastScale = 2.0f;
    g_shadowSoftening = 0.1f;
    GameLight::showTexture = 0;
    std::string error;
    gl = MakeHiddenGlRender(LightSceneGl(), 512, 288, &error,
                            {.onScreen = EverythingOnScreen, .expectNoErrors = true});
    ASSERT_TRUE(gl) << error;
    device = gl->device.get();
    render = gl->render.get();
    render->LoadTexture("lightMask", 5);
    render->LoadTexture("circle", 2);
    NewWorld();
  }
  // A new control and camera, every object of the one before deleted.
  void NewWorld() {
    control.reset();
    control = std::make_unique<LightSceneControl>();
    g_gameControl = control.get();
    camera = NewLightSceneCamera();
  }
  void TearDown() override {
    if (!gl) return;
    GameLight::ReleaseDeviceObjects();
    g_camera = nullptr;
    control.reset();  // deletes every object, the camera included
    gl.reset();
    saved.Restore();
  }
};
