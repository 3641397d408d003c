/*
 * Keeps one shared hooks pointer that is never null, so callers need no check.
 */
#include "engine/core/render_hooks.h"

namespace {
RenderHooks s_noRender;
RenderHooks* s_renderHooks = &s_noRender;
}  // namespace

void SetRenderHooks(RenderHooks* hooks) { s_renderHooks = hooks ? hooks : &s_noRender; }
RenderHooks& GetRenderHooks() { return *s_renderHooks; }
