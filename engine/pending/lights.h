// Stand-in for the lighting pipeline until it lands. The pipeline half
// (buffers, light map) is still a no-op with counts 0; the object half is
// the light as game code creates it: colour, radius and the fade timer, with
// the fields and defaults of the real class so that creation sites are
// written once. UpdateLight only runs the timer (a flash kills itself when
// its time is up); nothing is drawn.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/game_timer.h"
#include "engine/core/tarvik_math.h"

// "lightEnable", 1: lights are created by game code and drawn.
extern bool g_lightEnable;

class GameLight : public GameObject {
 public:
  // Light height of the normal-mapped path when nothing else is given.
  static constexpr float kDefaultHeight = 40.0f;
  // Lights come last in the render order.
  static constexpr int kRenderGroup = 10000;

  // A light from code: joins the group under parent (or as a root) at local.
  GameLight(const XForm2& local, GameObject* parent, const Color& color, float radius,
            bool shadows);

  // ---- overrides, in slot order ----
  // The fade timer: when it has run out it is cleared and the light dies
  // unless it was a pulse-only fade-in.
  void UpdateLight() override;
  // The stand-in draws nothing.
  void Render() override {}
  bool IsStreamingExempt() const override { return keepAlive; }

  // Starts the timer now for seconds and fades (a sine pulse with pulse).
  void FadeOut(float seconds, bool pulse);
  // 1 without a timer; else from t = the timer's percent: pulse and fade
  // sin(pi t), pulse alone t, fade alone 1 - t, neither 1.
  float GetFade() const;

  Color color;
  float radius = 0.0f;
  float overbright = 0.0f;
  float halo = 0.0f;
  float height = kDefaultHeight;
  float cone = TarvikMath::TWO_PI;
  float coneFade = 0.0f;
  float coneOutsideLevel = 0.0f;
  bool shadows = false;
  bool fadeActive = false;
  bool fadePulse = false;
  bool keepAlive = false;
  int gel = 0;
  GameTimer fadeTimer;

  static int dynamicLightCount;
  static int simpleLightCount;

  // Every light buffer pass, before the back buffer is cleared: each live
  // object's UpdateLight.
  static void GlobalUpdate();
  // The light map multiplied over the picture.
  static void GlobalRender();
  static void InitDeviceObjects();
  static void ReleaseDeviceObjects();
};
