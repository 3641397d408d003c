// Screen-space triangle lists built on the CPU and drawn through the render
// core's sprite batch buffer: the GUI's vignette mesh and batched map, the
// screen fades and the dialogs' fills. Coloured lists draw untextured, with
// no texture stage read at all: on the software renderer even the device's
// 1 x 1 white texture costs a sample per pixel, which for a full-screen fill
// is most of its cost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/tarvik_math.h"
#include "platform/gfx/device.h"

// Draws `count` vertices of `size` bytes (format fvf) in back-buffer pixels
// as a triangle list with `texture` (none: the device's white), in as few
// draws as the batch buffer's capacity allows. Queued sprites go out first.
void DrawScreenList(const void* vertices, std::size_t count, std::size_t size, uint32_t fvf, gfx::Texture texture);

// Draws coloured vertices as they are: lighting off, texture stage 0
// disabled; the device's states are put back.
void DrawColouredScreenList(const std::vector<gfx::ColorVertex>& list);

// The vertex colour that shows what an untextured screen-space draw of
// `colour` shows under the device's current lighting state: with lighting on
// the ambient times the colour, with its alpha; with lighting off white.
uint32_t UntexturedScreenColour(const gfx::Device& device, const Color& colour);

// Appends the rectangle [x0, x1] x [y0, y1] (y down) as two triangles.
void AppendScreenRect(std::vector<gfx::ColorVertex>& out, float x0, float y0, float x1, float y1, uint32_t argb);

// Fills [x0, x1] x [y0, y1] (y down) untextured, showing what a white-textured
// quad of `colour` shows under the device's lighting; `scratch` holds the two
// triangles (kept by the caller, so that a frame allocates nothing).
void FillScreenRect(std::vector<gfx::ColorVertex>& scratch, float x0, float y0, float x1, float y1,
                    const Color& colour);
