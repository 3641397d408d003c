// The control floor's answers to the floors below it: the one control
// (g_gameControl), the frame's focus stamp and "debugInfoEnable", installed
// at start-up so that core, terrain and render never include the loop.
#include <optional>

#include "engine/control/application.h"
#include "engine/control/game_control_base.h"
#include "engine/core/control_hooks.h"

namespace {

class LoopControlHooks : public ControlHooks {
 public:
  LoopControlHooks() { SetControlHooks(this); }

  bool IsEditorMode() override { return g_gameControl && g_gameControl->IsEditorMode(); }
  GameObject* GetPlayer() override { return g_gameControl ? g_gameControl->GetPlayer() : nullptr; }
  std::optional<Vector2> GetFocusPos() override {
    if (!g_gameControl) return std::nullopt;
    return g_gameControl->GetFocusPos();
  }
  bool GetTimeScale(float& timeScale, bool& paused) override {
    if (!g_gameControl) return false;
    timeScale = g_gameControl->timeScale;
    paused = g_gameControl->paused;
    return true;
  }
  float GetFrameInterpolation() override { return GameControlBase::frameInterpolation; }
  bool IsDebugInfoEnabled() override { return g_debugInfoEnable; }
  int GetFocusChangeTime() override { return g_application.focusChangeTime; }
  std::optional<Vector2> GetFocusPosInterpolated() override {
    if (!g_gameControl) return std::nullopt;
    return g_gameControl->GetFocusPosInterpolated();
  }
  int GetRenderFrameCount() override { return g_gameControl ? g_gameControl->renderFrameCount : 0; }
  bool RenderObjects() override {
    if (!g_gameControl) return false;
    g_gameControl->RenderObjects();
    return true;
  }
  void RenderMapIcons() override {
    if (g_gameControl) g_gameControl->RenderMapIcons();
  }
};

LoopControlHooks s_loopControlHooks;

}  // namespace
