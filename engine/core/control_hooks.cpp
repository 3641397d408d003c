/*
 * Keeps the screen size and a hooks pointer that is never null, so GetControlHooks can hand out a
 * reference without a check.
 */
#include "engine/core/control_hooks.h"

constinit int g_screenWidth = kDefaultScreenWidth;
constinit int g_screenHeight = kDefaultScreenHeight;
constinit float g_screenAspect = static_cast<float>(kDefaultScreenWidth) / kDefaultScreenHeight;

namespace {
ControlHooks s_noControl;
ControlHooks* s_controlHooks = &s_noControl;
}  // namespace

void SetControlHooks(ControlHooks* hooks) { s_controlHooks = hooks ? hooks : &s_noControl; }
ControlHooks& GetControlHooks() { return *s_controlHooks; }
