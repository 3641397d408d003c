#pragma once
// A review image of a world: one pixel per tile (layer 0 over layer 1, sky
// where both are empty), placed objects as dots, the goal patches the
// minimap points to outlined. Written as a PNG, with a text legend beside it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/terrain/world_file_codec.h"

// 512 x 512 RGB pixels, top row first (world up).
std::vector<uint8_t> RenderWorldPreview(const WorldData& world);
// The colours of the preview and the count of records of each kind, as text.
std::string RenderPreviewLegend(const WorldData& world);
// False when the file could not be written.
bool WritePreviewPng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height);
