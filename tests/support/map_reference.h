// The map image drawn the plain way, as the reference the map texture is
// compared and timed against: the same target, view and states as
// GameTerrainRender::RenderMapTexture, the icons first, then every region of
// layer 0, tile by tile and patch by patch, through the CPU tile batcher.
#pragma once

#include "engine/control/game_control_base.h"
#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/tile_sets.h"

// Draws into 'target' (square); restores the previous target and transforms.
inline void DrawReferenceMap(gfx::Device& device, GameRender& render, const GameTerrain& terrain, gfx::Target target) {
  const gfx::Target previous = device.GetRenderTarget(0);
  const gfx::Mat4 savedView = device.GetTransform(gfx::TransformType::View);
  const gfx::Mat4 savedProjection = device.GetTransform(gfx::TransformType::Projection);
  // Nothing has been changed yet when binding fails, so there is nothing to restore.
  if (!device.SetRenderTarget(0, target)) return;
  device.Clear(gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000u, 1.0f);
  const float size = terrain.GetWorldSize();
  // The terrain's position is its lower corner; half the size on each axis leads to the centre,
  // which the view then moves to the origin.
  const Vector2 centre = terrain.GetPosition() + Vector2(size * 0.5f, size * 0.5f);
  using gfx::RenderState;
  using gfx::SamplerState;
  // The projection is as wide and high as the world, so the terrain fills the square target from
  // edge to edge.
  device.SetTransform(gfx::TransformType::Projection, gfx::Mat4::OrthoLH(size, size, -1000.0f, 1000.0f));
  device.SetTransform(gfx::TransformType::View, gfx::Mat4::Translation(-centre.x, -centre.y, 0.0f));
  device.SetTransform(gfx::TransformType::World, gfx::Mat4::Identity());
  device.SetRenderState(RenderState::AlphaBlendEnable, 0);
  device.SetRenderState(RenderState::Lighting, 1);
  device.SetRenderState(RenderState::Ambient, 0x00FFFFFFu);
  device.SetRenderState(RenderState::DitherEnable, 0);
  device.SetRenderState(RenderState::SpecularEnable, 0);
  device.SetRenderState(RenderState::CullMode, gfx::kCullNone);
  // Without a depth test the order of drawing alone decides what covers what.
  device.SetRenderState(RenderState::ZEnable, 0);
  device.SetRenderState(RenderState::ZWriteEnable, 0);
  device.SetSamplerState(0, SamplerState::MinFilter, gfx::kFilterLinear);
  device.SetSamplerState(0, SamplerState::MagFilter, gfx::kFilterLinear);
  device.SetSamplerState(0, SamplerState::AddressU, gfx::kAddressWrap);
  device.SetSamplerState(0, SamplerState::AddressV, gfx::kAddressWrap);
  if (g_gameControl) g_gameControl->RenderMapIcons();
  // Draws the batched icon shapes now, so that the tiles land over them and not under them.
  render.FlushTriangles();
  render.FlushLines();
  // Set again because drawing the icons may have changed it.
  device.SetRenderState(RenderState::AlphaBlendEnable, 0);

  const RenderPass savedPass = gRenderPass;
  // The pass is a global that the region colours below are worked out from; it is put back once
  // the tiles are drawn.
  gRenderPass = RenderPass::Color;
  TerrainTileBatcher batcher;
  const TerrainUVParams params = GameTerrainRender::UVParams();
  const float t = GameTerrain::tileSize;
  // The grid is square, so one width bounds both columns and rows.
  const int gw = terrain.GetDims().gridWidth;
  for (int col = 0; col < gw; ++col) {
    for (int row = 0; row < gw; ++row) {
      GameTerrainPatch* patch = terrain.GetPatch(col, row);
      if (!patch) continue;
      const Vector2 origin = patch->GetXFormWorld().GetPosition();
      const int p = patch->GetPatchSize();
      for (int x = 0; x < p; ++x) {
        for (int y = 0; y < p; ++y) {
          const GameTerrainTile& tile = patch->TileAt(x, y, 0);
          // With tiles 10 units wide, tile (3, 2) has its corner at the patch's origin + (30, 20).
          const Vector2 corner = origin + Vector2(static_cast<float>(x) * t, static_cast<float>(y) * t);
          auto add = [&](uint8_t set, uint8_t code) {
            const TileSetInfo& info = g_tileSets[set];
            batcher.AddRegion(code, corner, info, TerrainRegionColor(info, 0, gRenderPass, 1.0f), params);
          };
          // Set 0 stands for no tile set and adds nothing. The first region uses the split code as
          // stored.
          if (tile.set1 != 0 && tile.HasRegionPolygon(1)) add(tile.set1, tile.split);
          // A second region also needs the tile to be split; it goes in at the same corner with
          // the exchanged code.
          if (tile.set2 != 0 && tile.IsSplit() && tile.HasRegionPolygon(2)) add(tile.set2, tile.ExchangedSplit());
        }
      }
    }
  }
  // Whatever the batcher still holds must be drawn before the target and transforms are put back.
  batcher.Flush(render);
  batcher.Release(device);
  gRenderPass = savedPass;

  device.SetRenderTarget(0, previous);
  device.SetTransform(gfx::TransformType::View, savedView);
  device.SetTransform(gfx::TransformType::Projection, savedProjection);
  // Blending ends up on whatever it was before; the other render and sampler states keep the
  // values set above, so later drawing sets its own.
  device.SetRenderState(RenderState::AlphaBlendEnable, 1);
}
