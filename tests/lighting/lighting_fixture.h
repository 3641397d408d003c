// Shared set-up of the lighting tests without GL: a recording backend under
// the real gfx::Device and render core (1280 x 720, "circle" and "lightMask"
// present), a control with a focus point, a 16:9 camera at the origin with
// zoom 150, the game's lighting sizes, and the pipeline's targets created.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/control/game_control_base.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_message_window.h"
#include "engine/core/object_group.h"
#include "engine/render/game_render.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_internal.h"
#include "tests/support/light_scene_camera.h"
#include "tests/support/recording_backend.h"
#include "tests/support/saved_globals.h"

class LightingControl : public GameControlBase {
 public:
  GameObject* GetPlayer() override { return nullptr; }
  Vector2 GetFocusPos() override { return focus; }
  Vector2 GetFocusPosInterpolated() override { return focus; }
  Vector2 focus;
};

struct LightingTest : ::testing::Test {
  static constexpr uint32_t kMaskTexel = 0xFF808080u;    // "lightMask" (id 5), ARGB
  static constexpr uint32_t kCircleTexel = 0xFFC0C0C0u;  // "circle" (id 2)

  RecordingBackend* rec = new RecordingBackend;
  gfx::Device device{std::unique_ptr<gfx::DeviceBackend>(rec), 1280, 720};
  std::unique_ptr<GameRender> render;
  std::unique_ptr<LightingControl> control;
  GameCamera* camera = nullptr;
  SavedGlobals saved;

  void SetUp() override {
    device.SetAbortOnMisuse(false);
    saved.SaveAll(g_render, g_camera, g_gameControl, GameControlBase::frameInterpolation, g_usePointFiltering,
                  g_normalMappingEnable, gRenderPass, gRenderNormalMapPass, gRenderSpecularPass);
    saved.SaveAll(g_lightDebug, g_shadowSaveTextures, g_lightPixelRoundingEnable, g_lightEnable, g_visionPassEnable,
                  g_shadowEnable, g_emissiveLightEnable, g_backgroundLightEnable, g_maxDynamicLights,
                  g_maxSimpleLights, g_emissiveBlurPassCount, g_backgroundLightPassCount, g_lightAlphaScale,
                  g_lightHaloAlpha, g_lightTextureSize, g_shadowMapTextureSize, g_shadowMapScale, g_lightCullScale,
                  g_defaultLightRadius, g_visionRadius, g_visionOverbrightRadius, g_visionSoftening,
                  g_visionCastScale, g_shadowSoftening, g_shadowCastScale, g_shadowLightHeightDefault);
    saved.SaveAll(g_emissiveBlurAlpha, g_emissiveBlurSize, g_emissiveTextureSize, g_backgroundLightSoftening,
                  g_backgroundLightCastScale, g_backgroundLightBlurAlpha, g_backgroundLightBlurSize,
                  g_backgroundLightHeight, g_backgroundLightRedrawAlpha, g_finalLightTextureSize,
                  g_finalLightTextureCameraScale, g_ambientLightColor, g_emissiveBackgroundColor,
                  g_backgroundLightColor, g_backgroundLightDirection, GameLight::showTexture,
                  GameLight::forceLiteralPasses);
    GameControlBase::frameInterpolation = 0.0f;
    g_usePointFiltering = true;
    g_normalMappingEnable = false;
    g_lightTextureSize = 256.0f;
    g_shadowMapTextureSize = 512.0f;
    g_emissiveTextureSize = 512.0f;
    GameLight::showTexture = 0;

    render = std::make_unique<GameRender>(&device, [](const Vector2&, float) { return true; });
    render->InitDeviceObjects();
    Put(render->diffuseTextures[5], kMaskTexel, "lightMask");
    Put(render->diffuseTextures[2], kCircleTexel, "circle");
    g_render = render.get();
    control = std::make_unique<LightingControl>();
    g_gameControl = control.get();
    camera = NewLightSceneCamera();
    GameLight::InitDeviceObjects();
    rec->ClearRecords();
  }

  void TearDown() override {
    GameLight::ReleaseDeviceObjects();
    g_camera = nullptr;
    control.reset();  // deletes every object, the camera included
    render.reset();
    saved.Restore();
  }

  void Put(GameTextureSlot& slot, uint32_t argb, const char* name) {
    const unsigned char px[4] = {static_cast<unsigned char>(argb >> 16), static_cast<unsigned char>(argb >> 8),
                                 static_cast<unsigned char>(argb), static_cast<unsigned char>(argb >> 24)};
    slot.texture = device.CreateTexture(1, 1, px);
    slot.name = name;
  }

  // A light as code creates it, settled into the group (no longer new).
  GameLight* AddLight(const Vector2& at, float radius, bool shadows, const Color& color = Color(1, 1, 1, 1)) {
    auto* light = new GameLight(XForm2(at, 0.0f), nullptr, color, radius, shadows);
    light->SetXFormWorld(XForm2(at, 0.0f));
    light->SetXFormLast(XForm2(at, 0.0f));
    return light;
  }
  static void Settle() { g_objectGroup.DeleteDestroyed(); }

  // One frame of lighting: render list, every pass, then the composite.
  void Frame() {
    g_objectGroup.BuildRenderList();
    GameLight::GlobalUpdate();
    camera->PrepareForRenderInterpolated();
    GameLight::GlobalRender();
  }

  // True when a message-window line carries this text.
  static bool HasMessage(const std::string& text) {
    for (const auto& line : GameMessageWindow::GetInstance().GetLines())
      if (line.text.find(text) != std::string::npos) return true;
    return false;
  }
  uint32_t Id(gfx::Target t) const { return device.BackendIdOf(t.AsTexture()); }
  uint32_t Id(gfx::Texture t) const { return device.BackendIdOf(t); }
  // The corners of a batched quad in the world (its vertices carried
  // through its world matrix): min and max of x and y.
  struct Box {
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  };
  static Box WorldBox(const RecordingBackend::DrawRecord& d) {
    Box box;
    const gfx::Mat4& m = d.state.world;
    for (int v = 0; v < d.VertexCount(); ++v) {
      const float x = d.UnitVertexAt(v).x, y = d.UnitVertexAt(v).y;
      const float wx = x * m.m[0][0] + y * m.m[1][0] + m.m[3][0], wy = x * m.m[0][1] + y * m.m[1][1] + m.m[3][1];
      box.minX = std::min(box.minX, wx);
      box.maxX = std::max(box.maxX, wx);
      box.minY = std::min(box.minY, wy);
      box.maxY = std::max(box.maxY, wy);
    }
    return box;
  }
  // Draws into the backend target id.
  std::vector<const RecordingBackend::DrawRecord*> DrawsInto(uint32_t target) const {
    std::vector<const RecordingBackend::DrawRecord*> out;
    for (const auto& d : rec->draws)
      if (d.state.target == target) out.push_back(&d);
    return out;
  }
};
