/*
 * Implements a light's fade: FadeOut starts the timer, GetFade turns its progress into a strength,
 * and UpdateLight ends it. The drawing hooks are empty.
 */
#include "engine/pending/lights.h"

#include <cmath>

#include "engine/core/console_variable.h"
#include "engine/core/object_group.h"

bool g_lightEnable = true;
static ConsoleVariable s_lightEnableVar("lightEnable", g_lightEnable);

int GameLight::dynamicLightCount = 0;
int GameLight::simpleLightCount = 0;

GameLight::GameLight(const XForm2& local, GameObject* parent, const Color& color_, float radius_,
                     bool shadows_)
    : GameObject(local, parent), color(color_), radius(radius_), shadows(shadows_) {
  renderGroup = kRenderGroup;
}

void GameLight::UpdateLight() {
  if (!fadeTimer.IsSet() || !fadeTimer.HasElapsed()) return;
  // Clearing comes first: with the timer unset, GetFade gives 1 for a light that survives.
  fadeTimer.Clear();
  // A pulse-only timer was a fade-in: the light stays at full strength.
  if (fadeActive || !fadePulse) Kill();
}

void GameLight::FadeOut(float seconds, bool pulse) {
  fadeTimer.Set(seconds);
  fadeActive = true;
  fadePulse = pulse;
}

float GameLight::GetFade() const {
  if (!fadeTimer.IsSet()) return 1.0f;
  const float t = fadeTimer.GetPercent();
  // Both flags must be tested before either alone. At t = 0.25 the pulse gives about 0.71,
  // fadePulse alone 0.25 and fadeActive alone 0.75.
  if (fadeActive && fadePulse) return std::sin(TarvikMath::PI * t);
  if (fadePulse) return t;
  if (fadeActive) return 1.0f - t;
  return 1.0f;
}

void GameLight::GlobalUpdate() { g_objectGroup.UpdateLight(); }
void GameLight::GlobalRender() {}
void GameLight::InitDeviceObjects() {}
void GameLight::ReleaseDeviceObjects() {}
