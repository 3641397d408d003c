// Render core: batches, shapes, draws and the render-pass rules.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/game_render.h"

using gfx::RenderState;
using gfx::TextureStageState;

namespace {

// Positions are expected in world space already, since FlushBatch draws the batches with an
// identity matrix.
ColorVertex MakeVertex(const Vector2& p, uint32_t argb) { return ColorVertex{p.x, p.y, 0.0f, argb}; }

}  // namespace

// ---------------------------------------------------------------- batches

void GameRender::AddLineVertex(const Vector2& position, uint32_t argb) {
  // A full batch is flushed in the middle of a strip. Its last vertex, colour included, starts the
  // next batch; without it one line segment would be missing at the seam.
  if (lineCount >= kBatchSize) {
    const ColorVertex last = lineVertices[kBatchSize - 1];
    FlushLines();
    lineVertices[0] = last;
    lineCount = 1;
  }
  lineVertices[lineCount++] = MakeVertex(position, argb);
}

void GameRender::AddTriangleVertex(const Vector2& position, uint32_t argb) {
  // A strip triangle needs the two vertices before it, so two are carried over. They move from
  // 1998 and 1999 to 0 and 1, which keeps odd and even positions and so the winding of the
  // triangles that follow.
  if (triangleCount >= kBatchSize) {
    const ColorVertex a = triangleVertices[kBatchSize - 2];
    const ColorVertex b = triangleVertices[kBatchSize - 1];
    FlushTriangles();
    triangleVertices[0] = a;
    triangleVertices[1] = b;
    triangleCount = 2;
  }
  triangleVertices[triangleCount++] = MakeVertex(position, argb);
}

void GameRender::FlushLines() { FlushBatch(true); }
void GameRender::FlushTriangles() { FlushBatch(false); }
void GameRender::FlushTrianglesGlowing() {
  // The flag lasts for this one flush, so later triangle batches go back to hiding what lies
  // behind them.
  batchGlowing = true;
  FlushBatch(false);
  batchGlowing = false;
}

// The texture's colour is ignored while its alpha still cuts out the shape, which gives a
// silhouette in one flat colour.
void GameRender::SetStageSelectDiffuse() {
  device->SetTextureStageState(0, TextureStageState::ColorOp, gfx::kTopSelectArg2);
  device->SetTextureStageState(0, TextureStageState::ColorArg2, gfx::kTaDiffuse);
}

void GameRender::SetStageModulate() {
  device->SetTextureStageState(0, TextureStageState::ColorOp, gfx::kTopModulate);
  device->SetTextureStageState(0, TextureStageState::AlphaOp, gfx::kTopModulate);
}

// Without this the map bound to stage 1 would carry over into the draws that follow.
void GameRender::ClearStage1() {
  device->SetTextureStageState(1, TextureStageState::ColorOp, gfx::kTopDisable);
  device->SetTextureStageState(1, TextureStageState::AlphaOp, gfx::kTopDisable);
  device->SetTexture(1, gfx::Texture{});
}

// Draws the collected vertices as one strip under the rules of the current pass, restores the
// device state it changed and empties the batch. With no device the vertices are discarded.
void GameRender::FlushBatch(bool lines) {
  int& count = lines ? lineCount : triangleCount;
  // Serves as both threshold and subtraction: a strip of n vertices has n - 1 lines or n - 2
  // triangles. Five vertices give 4 lines or 3 triangles, and a count at or below the minimum
  // draws nothing.
  const int minimum = lines ? 1 : 2;
  if (count <= minimum || !device) {
    count = 0;
    return;
  }
  GameVertexBuffer& vb = lines ? lineBatch : triangleBatch;
  const ColorVertex* vertices = lines ? lineVertices.data() : triangleVertices.data();

  // In the normal-map pass additive triangles fall back to the normal blend, while lines stay
  // additive.
  const bool additive = batchAdditive && (lines || !gRenderNormalMapPass);
  uint32_t savedAmbient = 0;
  if (additive) {
    savedAmbient = device->GetRenderState(RenderState::Ambient);
    device->SetRenderState(RenderState::DestBlend, gfx::kBlendOne);
    device->SetRenderState(RenderState::Ambient, kAmbientWhite);
  }

  Color color(1, 1, 1, 1);
  bool stageChanged = false;
  if (gRenderNormalMapPass || gRenderSpecularPass) {
    // (0.5, 0.5, 1) is the usual encoding of a normal facing the viewer: 2 * 0.5 - 1 = 0 and 2 * 1
    // - 1 = 1. Black in the specular pass means no highlight.
    color = gRenderNormalMapPass ? Color(0.5f, 0.5f, 1.0f, 1.0f) : Color(0, 0, 0, 1);
    device->SetTextureStageState(0, TextureStageState::ColorOp, gfx::kTopSelectArg2);
    device->SetTextureStageState(0, TextureStageState::ColorArg2, gfx::kTaDiffuse);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, gfx::kTopSelectArg2);
    device->SetTextureStageState(0, TextureStageState::AlphaArg2, gfx::kTaDiffuse);
    stageChanged = true;
  } else if (gRenderPass == RenderPass::Emissive) {
    // Only additive geometry glows; the rest hides what lies behind it.
    if (batchGlowing || device->GetRenderState(RenderState::DestBlend) == gfx::kBlendOne)
      device->SetRenderState(RenderState::Lighting, 0);
  } else if (gRenderPass == RenderPass::Color) {
    // With lighting off the vertex colours reach the screen undimmed. The shadow and vision passes
    // match no branch here and get their colour in DrawBufferForPass.
    device->SetRenderState(RenderState::Lighting, 0);
  }

  if (vb.buffer) {
    // Discard lets the driver hand out fresh memory, so vertices of an earlier draw that is still
    // in progress are not overwritten.
    if (void* dst = device->Lock(vb.buffer, gfx::LockFlags::Discard)) {
      const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(ColorVertex);
      std::memcpy(dst, vertices, bytes);
      device->Unlock(vb.buffer, bytes);
      vb.primitiveCount = count - minimum;
      // vb must stay a reference to the member: DrawBufferForPass recognises the batches by their
      // address.
      DrawBuffer(vb, color, gfx::Mat4::Identity(), 0);
    }
  }
  // Runs even when the lock failed, so those vertices are lost rather than kept for the next
  // flush.
  vertexStatistic += count;
  count = 0;

  if (stageChanged) SetStageModulate();
  // Lighting is switched on, not restored from a saved value; the code around a flush has to
  // expect it on.
  device->SetRenderState(RenderState::Lighting, 1);
  if (additive) {
    device->SetRenderState(RenderState::Ambient, savedAmbient);
    device->SetRenderState(RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
  }
}

// ---------------------------------------------------------------- shapes

void GameRender::AddPolygonOutline(const Vector2* points, int count, uint32_t argb) {
  if (!points || count < 1) return;
  // All outlines share one line strip, so each begins and ends with a vertex of colour 0, fully
  // transparent. The line joining two shapes then runs between invisible vertices. A box of 4
  // points takes 7 vertices.
  AddLineVertex(points[0], 0);
  for (int i = 0; i < count; ++i) AddLineVertex(points[i], argb);
  AddLineVertex(points[0], argb);
  AddLineVertex(points[0], 0);
}

void GameRender::AddPolygonFill(const Vector2* points, int count, uint32_t argb) {
  // Fewer than three points enclose nothing (and the strip reads p1).
  if (!points || count < 3) return;
  // Doubled points at both ends join this shape to its neighbours in the shared strip: each
  // triangle between two shapes has two equal corners and so no area.
  AddTriangleVertex(points[0], 0);
  AddTriangleVertex(points[0], 0);
  AddTriangleVertex(points[0], argb);
  AddTriangleVertex(points[1], argb);
  // Zigzags between the two ends of the ring to turn it into a strip. Six points go out as 0, 1,
  // 5, 2, 4, 3, giving triangles 0-1-5, 1-5-2, 5-2-4 and 2-4-3. This fills convex polygons
  // correctly; a concave one would spill over its outline.
  int low = 2, high = count - 1, last = 1;
  bool fromEnd = true;
  while (low <= high) {
    last = fromEnd ? high-- : low++;
    AddTriangleVertex(points[last], argb);
    fromEnd = !fromEnd;
  }
  AddTriangleVertex(points[last], 0);
  AddTriangleVertex(points[last], 0);
}

// Reads exactly four points, in order around the edge and not in strip order, because
// AddPolygonFill does the reordering.
void GameRender::AddQuadFill(const Vector2* points, const XForm2& xf, uint32_t argb) {
  if (!points) return;
  Vector2 p[4];
  for (int i = 0; i < 4; ++i) p[i] = XForm2::TransformPoint(points[i], xf);
  AddPolygonFill(p, 4, argb);
}

void GameRender::AddPolygon(const Vector2* points, int count, const XForm2& xf, uint32_t fillArgb,
                            uint32_t outlineArgb) {
  if (!points || count <= 0) return;
  // Longer polygons are cut to the local array instead of overrunning it.
  count = std::min(count, kMaxPolygonPoints);
  Vector2 p[kMaxPolygonPoints];
  for (int i = 0; i < count; ++i) p[i] = XForm2::TransformPoint(points[i], xf);
  // Fill and outline go into separate batches, so the order of the flushes decides which lies on
  // top, not the order of these calls. With one or two points just the outline appears.
  AddPolygonFill(p, count, fillArgb);
  AddPolygonOutline(p, count, outlineArgb);
}

// The radii are applied before the transform, so an ellipse turns with xf. InitDeviceObjects must
// have filled circleTables first.
std::array<Vector2, 12> GameRender::CirclePolygon(const XForm2& xf, const Vector2& radii) const {
  std::array<Vector2, 12> p;
  for (int k = 0; k < 12; ++k) {
    p[k] = XForm2::TransformPoint(Vector2(circleTables[12][k].x * radii.x, circleTables[12][k].y * radii.y), xf);
  }
  return p;
}

void GameRender::AddCircleOutline(const XForm2& xf, const Vector2& radii, uint32_t argb) {
  const std::array<Vector2, 12> p = CirclePolygon(xf, radii);
  AddPolygonOutline(p.data(), 12, argb);
}

void GameRender::AddCircleFill(const XForm2& xf, const Vector2& radii, uint32_t argb) {
  const std::array<Vector2, 12> p = CirclePolygon(xf, radii);
  AddPolygonFill(p.data(), 12, argb);
}

// Both ends get a transparent copy, as in AddPolygonOutline, so separate segments do not appear
// joined.
void GameRender::AddSegment(const Vector2& a, const XForm2& xf, const Vector2& b, uint32_t argb) {
  const Vector2 pa = XForm2::TransformPoint(a, xf);
  const Vector2 pb = XForm2::TransformPoint(b, xf);
  AddLineVertex(pa, 0);
  AddLineVertex(pa, argb);
  AddLineVertex(pb, argb);
  AddLineVertex(pb, 0);
}

// h is the half size: (2, 1) gives a box 4 wide and 2 high. The corners run around the edge, as
// the polygon calls need.
void GameRender::AddBoxOutline(const XForm2& xf, const Vector2& h, uint32_t argb) {
  Vector2 p[4] = {{h.x, h.y}, {h.x, -h.y}, {-h.x, -h.y}, {-h.x, h.y}};
  for (Vector2& v : p) v = XForm2::TransformPoint(v, xf);
  AddPolygonOutline(p, 4, argb);
}

void GameRender::AddBoxFill(const XForm2& xf, const Vector2& h, uint32_t argb) {
  Vector2 p[4] = {{h.x, h.y}, {h.x, -h.y}, {-h.x, -h.y}, {-h.x, h.y}};
  for (Vector2& v : p) v = XForm2::TransformPoint(v, xf);
  AddPolygonFill(p, 4, argb);
}

void GameRender::AddRectOutline(const GameRect& r, uint32_t argb) {
  const Vector2 p[4] = {{r.minX, r.minY}, {r.maxX, r.minY}, {r.maxX, r.maxY}, {r.minX, r.maxY}};
  AddPolygonOutline(p, 4, argb);
}

// Handles circles, polygons and edges; another Box2D shape type or a null shape adds nothing.
void GameRender::AddPhysicsShape(const b2Shape* shape, uint32_t outlineArgb, const XForm2& xf, uint32_t fillArgb) {
  if (!shape) return;
  switch (shape->GetType()) {
    case b2Shape::e_circle: {
      const auto* circle = static_cast<const b2CircleShape*>(shape);
      // m_p is the circle's centre within the body, so it is composed with xf to follow the body's
      // rotation as well as its position.
      const XForm2 at = XForm2::Compose(XForm2(circle->m_p.x, circle->m_p.y, 0.0f), xf);
      const Vector2 radii(circle->m_radius, circle->m_radius);
      AddCircleFill(at, radii, fillArgb);
      AddCircleOutline(at, radii, outlineArgb);
      break;
    }
    case b2Shape::e_polygon: {
      const auto* polygon = static_cast<const b2PolygonShape*>(shape);
      Vector2 p[b2_maxPolygonVertices];
      for (int i = 0; i < polygon->m_count; ++i) p[i] = Vector2(polygon->m_vertices[i].x, polygon->m_vertices[i].y);
      AddPolygon(p, polygon->m_count, xf, fillArgb, outlineArgb);
      break;
    }
    case b2Shape::e_edge: {
      const auto* edge = static_cast<const b2EdgeShape*>(shape);
      // An edge encloses no area, so the fill colour is not used.
      AddSegment(Vector2(edge->m_vertex1.x, edge->m_vertex1.y), xf, Vector2(edge->m_vertex2.x, edge->m_vertex2.y),
                 outlineArgb);
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------- draws

gfx::Mat4 GameRender::MakeSpriteMatrix(const XForm2& xf, const Vector2& h) {
  // With row vectors the leftmost matrix applies first: scale, rotate, then move. Another order
  // would stretch the rotated sprite or swing it around the origin.
  return gfx::Mat4::Scaling(h.x, h.y, 0.0f) * gfx::Mat4::RotationZ(xf.angle) * gfx::Mat4::Translation(xf.x, xf.y, 0.0f);
}

void GameRender::DrawQuad(const XForm2& xf, const Vector2& h, const Color& color, GameTextureID id, bool cull) {
  // |hx| + |hy| is at least the distance to a corner, so the circle covers the sprite at any
  // rotation: half size (3, 4) tests radius 7 where the corner is 5 away. fabs allows for
  // negative, mirroring sizes.
  if (cull && !onScreen(xf.GetPosition(), std::fabs(h.x) + std::fabs(h.y))) return;
  const gfx::Mat4 world = MakeSpriteMatrix(xf, h);
  if (QueueQuad(world, color, id)) return;
  DrawBuffer(quad, color, world, id);
}

// Sprites of the colour pass (and of the emissive pass without an emissive
// map) draw with nothing but their texture, colour and world matrix over the
// device's current state, so consecutive ones that share texture and colour
// go out as one triangle list with the matrix applied on the CPU. The device
// runs the flush before any call that could change what they would look
// like, so the order of drawing and every pixel stay those of one draw each.
// The lighting passes' sprites keep their own draws.
bool GameRender::QueueQuad(const gfx::Mat4& world, const Color& color, GameTextureID id) {
  if (!batchQuads || !device || !quad.buffer || !quadBatch.buffer || color.a == 0.0f) return false;
  if (gRenderNormalMapPass || gRenderSpecularPass) return false;
  const gfx::Texture texture = GetTexture(id);
  if (gRenderPass == RenderPass::Emissive) {
    // A sprite with an emissive map may need texture stage 1, which a shared draw does not set up.
    if (texture && GetEmissiveTexture(id)) return false;
  } else if (gRenderPass != RenderPass::Color) {
    return false;
  }
  // A new texture or colour ends the run, because drawing order must hold. Sprites A, A, B, A go
  // out as three draws.
  if (!queuedQuadVertices.empty() && (texture != quadTexture || !(color == quadColor))) FlushQuads();
  if (queuedQuadVertices.empty()) {
    quadTexture = texture;
    quadColor = color;
  }
  // The unit quad's strip (-1, 1), (1, 1), (-1, -1), (1, -1) as two triangles.
  static constexpr float kCorner[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};
  // Same two triangles and winding as the strip; the second starts 2, 1 because a strip flips
  // every other triangle.
  static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
  UnitVertex corners[4];
  for (int i = 0; i < 4; ++i) {
    const float x = kCorner[i][0], y = kCorner[i][1];
    // Row vector times matrix with z = 0 and w = 1, so matrix row 2 drops out. Corner (1, 1) of an
    // unrotated sprite with half size (2, 1) at (10, 5) lands at (12, 6).
    corners[i] = {x * world.m[0][0] + y * world.m[1][0] + world.m[3][0],
                  x * world.m[0][1] + y * world.m[1][1] + world.m[3][1],
                  x * world.m[0][2] + y * world.m[1][2] + world.m[3][2], kCorner[i][2], kCorner[i][3]};
  }
  for (int k : kOrder) queuedQuadVertices.push_back(corners[k]);
  // Flushing as soon as the queue is full keeps it within the vertex buffer. Otherwise the hook is
  // armed after each sprite, since FlushQuads disarms it.
  if (QueuedQuadCount() >= kQuadBatchQuads) {
    FlushQuads();
  } else {
    device->SetPendingWork(&GameRender::FlushQuadsHook, this);
  }
  return true;
}

// The device takes a plain function pointer and a context pointer, so this static function leads
// back to the object.
void GameRender::FlushQuadsHook(void* render) { static_cast<GameRender*>(render)->FlushQuads(); }

void GameRender::FlushQuads() {
  if (queuedQuadVertices.empty()) return;
  if (device) {
    // Disarmed first: the flush's own device calls must not run it again.
    device->SetPendingWork(nullptr, nullptr);
    const std::size_t bytes = queuedQuadVertices.size() * sizeof(UnitVertex);
    if (void* dst = device->Lock(quadBatch.buffer, gfx::LockFlags::Discard)) {
      std::memcpy(dst, queuedQuadVertices.data(), bytes);
      device->Unlock(quadBatch.buffer, bytes);
      // Skips DrawBufferForPass because QueueQuad admits just sprites that need no pass rule. Two
      // triangles per sprite, with an identity matrix since the corners are already in world
      // space.
      DrawTexturedPrimitive(quadColor, gfx::Mat4::Identity(), quadTexture, quadBatch.buffer, QueuedQuadCount() * 2,
                            gfx::PrimitiveType::TriangleList, quadBatch.stride, quadBatch.format);
    }
  }
  // Cleared after the draw, which still takes its sprite count from the queue. Sprites are dropped
  // here if the lock failed or there is no device.
  queuedQuadVertices.clear();
}

void GameRender::DrawBuffer(const GameVertexBuffer& vb, const Color& color, const gfx::Mat4& world, GameTextureID id) {
  DrawBufferForPass(world, color, id, vb);
}

void GameRender::DrawTexturedPrimitive(const Color& color, const gfx::Mat4& world, gfx::Texture texture,
                                       gfx::VertexBuffer buffer, int primitiveCount, gfx::PrimitiveType type,
                                       int stride, uint32_t format, int startVertex) {
  if (color.a == 0.0f || !device) return;
  device->SetTransform(gfx::TransformType::World, world);
  gfx::Material material;
  // Fixed-function lighting takes the output alpha from the diffuse material, so color.a goes
  // there and the ambient alpha stays 1.
  material.ambient = {color.r, color.g, color.b, 1.0f};
  material.diffuse = {color.r, color.g, color.b, color.a};
  device->SetMaterial(material);
  device->SetTexture(0, texture);
  device->SetStreamSource(buffer, stride);
  device->SetFvf(format);
  device->DrawPrimitive(type, startVertex, primitiveCount);
}

// Draws with whatever material, texture and stage state the device holds, so the caller sets those
// first.
void GameRender::DrawBufferUntextured(const gfx::Mat4& world, const GameVertexBuffer& vb) {
  if (!device || vb.primitiveCount <= 0 || !vb.buffer) return;
  device->SetTransform(gfx::TransformType::World, world);
  device->SetStreamSource(vb.buffer, vb.stride);
  device->SetFvf(vb.format);
  device->DrawPrimitive(vb.primitiveType, vb.startVertex, vb.primitiveCount);
}

// Tries the pass rules in a fixed order: normal map, specular, emissive, then shadow and vision;
// what matches none draws plainly. Each branch undoes its own stage changes, so the next draw
// starts from modulate with stage 1 off.
void GameRender::DrawBufferForPass(const gfx::Mat4& world, const Color& color, GameTextureID id,
                                   const GameVertexBuffer& vb) {
  if (!device || vb.primitiveCount <= 0 || !vb.buffer) return;
  if (color.a == 0.0f) return;  // invisible: no state change, no draw
  const gfx::Texture texture = GetTexture(id);
  // The batches skip the normal-map branch because FlushBatch has already chosen their flat colour
  // and stage set-up.
  const bool isBatch = &vb == &lineBatch || &vb == &triangleBatch;
  auto draw = [&](const Color& c, gfx::Texture t) {
    DrawTexturedPrimitive(c, world, t, vb.buffer, vb.primitiveCount, vb.primitiveType, vb.stride, vb.format,
                          vb.startVertex);
  };

  if (gRenderNormalMapPass && !isBatch) {
    const gfx::Texture normal = GetNormalTexture(id);
    if (texture && normal && normalMapShader) {
      // The sprite's rotation from the first row of its world matrix.
      float rx = world.m[0][0], ry = world.m[0][1];
      // Removes the sprite's width from the row, leaving its direction. A zero width is left alone
      // to avoid dividing by zero.
      const float length = std::sqrt(rx * rx + ry * ry);
      if (length > 0.0f) {
        rx /= length;
        ry /= length;
      }
      // atan2 takes x first here, so an unrotated row (1, 0) gives PI/2 - PI/2 = 0. Row (0, 1), a
      // quarter turn, gives 0 - PI/2, and the minus in the next line turns that back into +PI/2.
      const float rotation = TarvikMath::CapAngle(std::atan2(rx, ry) - TarvikMath::PI / 2.0f);
      device->SetMatrix(normalMapConstants, "transformMatrix", gfx::Mat4::RotationZ(-rotation));
      // The opacity travels in this constant, because the draw itself uses opaque white.
      device->SetVector(normalMapConstants, "diffuseColor", gfx::Vec4{1.0f, 1.0f, 1.0f, color.a});
      device->SetTexture(1, normal);
      device->SetPixelShader(normalMapShader);
      draw(Color(1, 1, 1, 1), texture);
      device->SetPixelShader(gfx::PixelShader{});
      device->SetTexture(1, gfx::Texture{});
      return;
    }
    // Without a usable normal map the sprite writes a normal facing the viewer, cut to shape by
    // its texture's alpha.
    const Color flat(0.5f, 0.5f, 1.0f, color.a);
    if (texture) {
      SetStageSelectDiffuse();
      draw(flat, texture);
      SetStageModulate();
    } else {
      draw(flat, gfx::Texture{});
    }
    return;
  }

  if (gRenderSpecularPass) {
    if (texture) {
      const gfx::Texture specular = GetSpecularTexture(id);
      // Stage 1 replaces the colour with the specular map and keeps the alpha of stage 0, so the
      // sprite's own texture still decides its shape.
      device->SetTextureStageState(1, TextureStageState::ColorOp, gfx::kTopSelectArg1);
      device->SetTextureStageState(1, TextureStageState::ColorArg1, gfx::kTaTexture);
      device->SetTextureStageState(1, TextureStageState::AlphaOp, gfx::kTopSelectArg1);
      device->SetTextureStageState(1, TextureStageState::AlphaArg1, gfx::kTaCurrent);
      // Black stands in for a missing map: the sprite gives no highlight but still covers those of
      // sprites behind it.
      device->SetTexture(1, specular ? specular : device->BlackTexture());
      draw(color, texture);
      ClearStage1();
      SetStageModulate();
    } else {
      draw(Color(0, 0, 0, color.a), gfx::Texture{});
    }
    return;
  }

  if (gRenderPass == RenderPass::Emissive && texture) {
    const gfx::Texture emissive = GetEmissiveTexture(id);
    const uint32_t ambient = device->GetRenderState(RenderState::Ambient);
    // When the ambient is already white, as after BeginEmissive, the sprite skips its map and
    // glows with its ordinary texture.
    if (emissive && ambient != kAmbientWhite) {
      device->SetRenderState(RenderState::Ambient, kAmbientWhite);
      device->SetTextureStageState(1, TextureStageState::ColorOp, gfx::kTopSelectArg1);
      device->SetTextureStageState(1, TextureStageState::ColorArg1, gfx::kTaTexture);
      device->SetTextureStageState(1, TextureStageState::AlphaOp, gfx::kTopSelectArg1);
      device->SetTextureStageState(1, TextureStageState::AlphaArg1, gfx::kTaCurrent);
      device->SetTexture(1, emissive);
      draw(color, texture);
      ClearStage1();
      device->SetRenderState(RenderState::Ambient, ambient);
      return;
    }
  }

  // Relies on the enum order: Shadow, Shadow2 and Vision come after Emissive. An open override
  // scope skips this branch, so the draw keeps its own colour.
  if (static_cast<int>(gRenderPass) > static_cast<int>(RenderPass::Emissive) && gShadowColorOverrideCount <= 0) {
    const Color shadow(g_defaultShadowColor.r, g_defaultShadowColor.g, g_defaultShadowColor.b,
                       g_defaultShadowColor.a * color.a);
    // The sprite's opacity scales the shadow: alpha 0.5 with the default shadow alpha of 1 casts
    // one at 0.5.
    SetStageSelectDiffuse();
    draw(shadow, texture);
    SetStageModulate();
    return;
  }

  draw(color, texture);
}

void GameRender::DrawAtlasCell(const Color& color, const GameVertexBuffer& vb, int across, int down, int column,
                               int row, const gfx::Mat4& world, GameTextureID id) {
  if (!device || across <= 0 || down <= 0) return;
  // With 4 columns and 0.97, c = 0.03 / 4 = 0.0075, so the scale is 0.2425. Column 1 starts at
  // 0.25 + 0.00375 = 0.25375 and ends at 0.49625, just inside its cell of 0.25..0.5, so filtering
  // does not pick up the neighbours.
  const float f = g_tileSetUVFix;
  const float c = f != 0.0f ? (1.0f - f) / static_cast<float>(across) : 0.0f;
  const float d = f != 0.0f ? (1.0f - f) / static_cast<float>(down) : 0.0f;
  const gfx::Vec2 scale{1.0f / static_cast<float>(across) - c, 1.0f / static_cast<float>(down) - d};
  const gfx::Vec2 offset{static_cast<float>(column) / static_cast<float>(across) + c / 2.0f,
                         static_cast<float>(row) / static_cast<float>(down) + d / 2.0f};
  uint32_t savedFlags[2];
  gfx::Vec2 savedScale[2], savedOffset[2];
  // Both stages get the same cell, because the normal, specular and emissive maps are sampled from
  // stage 1.
  for (int s = 0; s < 2; ++s) {
    savedFlags[s] = device->GetTextureStageState(s, TextureStageState::TextureTransformFlags);
    savedScale[s] = device->GetTextureTransformScale(s);
    savedOffset[s] = device->GetTextureTransformOffset(s);
    device->SetTextureTransform(s, scale, offset);
    device->SetTextureStageState(s, TextureStageState::TextureTransformFlags, gfx::kTtfCount2);
  }
  DrawBufferForPass(world, color, id, vb);
  for (int s = 0; s < 2; ++s) {
    device->SetTextureStageState(s, TextureStageState::TextureTransformFlags, savedFlags[s]);
    device->SetTextureTransform(s, savedScale[s], savedOffset[s]);
  }
}

void GameRender::DrawScreenSpace(const gfx::Mat4& matrix, const GameVertexBuffer& vb, const Color& color,
                                 GameTextureID id) {
  gfx::Texture texture;
  // Picks the map that belongs to the pass and draws it as a plain texture, without the stage
  // set-ups of DrawBufferForPass. A missing map gives a null texture.
  if (gRenderNormalMapPass) {
    texture = GetNormalTexture(id);
  } else if (gRenderSpecularPass) {
    texture = GetSpecularTexture(id);
  } else if (gRenderPass == RenderPass::Emissive) {
    texture = GetEmissiveTexture(id);
  } else {
    texture = GetTexture(id);
  }
  if (vb.primitiveCount > 0) DrawScreenSpaceTexture(texture, vb, matrix, color);
}

void GameRender::DrawScreenSpaceTexture(gfx::Texture texture, const GameVertexBuffer& vb, const gfx::Mat4& matrix,
                                        const Color& color) {
  if (!device || color.a == 0.0f || !vb.buffer || vb.primitiveCount <= 0) return;
  // View and projection are replaced for this one draw and must be put back, or world draws after
  // it would lose the camera.
  const gfx::Mat4 view = device->GetTransform(gfx::TransformType::View);
  const gfx::Mat4 projection = device->GetTransform(gfx::TransformType::Projection);
  device->SetTransform(gfx::TransformType::View, gfx::Mat4::Identity());
  device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::Identity());

  const float w = static_cast<float>(device->BackBufferWidth());
  const float h = static_cast<float>(device->BackBufferHeight());
  // Maps pixels, with y down from the top left, to clip space. On an 800 x 600 back buffer (0, 0)
  // becomes (-1, 1) and (400, 300) becomes (0, 0).
  gfx::Mat4 toScreen = gfx::Mat4::Scaling(2.0f / w, -2.0f / h, 0.0f);
  toScreen.m[3][0] = -1.0f;
  toScreen.m[3][1] = 1.0f;
  gfx::Mat4 world = matrix;
  const bool lines = vb.primitiveType == gfx::PrimitiveType::LineStrip || vb.primitiveType == gfx::PrimitiveType::LineList;
  // Lines land on pixel centres only half a pixel in (filled shapes need no shift).
  if (lines) world = world * gfx::Mat4::Translation(0.5f, 0.5f, 0.0f);
  // Comes last, so the half-pixel shift above is still measured in pixels.
  world = world * toScreen;
  DrawTexturedPrimitive(color, world, texture, vb.buffer, vb.primitiveCount, vb.primitiveType, vb.stride, vb.format,
                        vb.startVertex);

  device->SetTransform(gfx::TransformType::View, view);
  device->SetTransform(gfx::TransformType::Projection, projection);
}

void GameRender::DrawScreenSpaceAtlasCell(int across, int down, const gfx::Mat4& matrix, int column, int row,
                                          const Color& color, GameTextureID id) {
  if (!device || across <= 0 || down <= 0) return;
  const uint32_t savedFlags = device->GetTextureStageState(0, TextureStageState::TextureTransformFlags);
  const gfx::Vec2 savedScale = device->GetTextureTransformScale(0);
  const gfx::Vec2 savedOffset = device->GetTextureTransformOffset(0);
  // The whole cell is used, without the trimming of DrawAtlasCell: column 2 of 4 covers 0.5 to
  // 0.75. Stage 0 is enough because DrawScreenSpace binds a single texture.
  device->SetTextureTransform(0, {1.0f / static_cast<float>(across), 1.0f / static_cast<float>(down)},
                              {static_cast<float>(column) / static_cast<float>(across),
                               static_cast<float>(row) / static_cast<float>(down)});
  device->SetTextureStageState(0, TextureStageState::TextureTransformFlags, gfx::kTtfCount2);
  DrawScreenSpace(matrix, quad, color, id);
  device->SetTextureStageState(0, TextureStageState::TextureTransformFlags, savedFlags);
  device->SetTextureTransform(0, savedScale, savedOffset);
}

// ---------------------------------------------------------------- passes

void GameRender::SetNormalBlend() {
  if (device) device->SetRenderState(RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
}

void GameRender::SetAdditiveBlend() {
  // Does nothing in the normal-map, specular and emissive passes, so callers need no pass check of
  // their own.
  if (device && !IsMaterialMapPass()) device->SetRenderState(RenderState::DestBlend, gfx::kBlendOne);
}

bool GameRender::IsMaterialMapPass() {
  return gRenderNormalMapPass || gRenderSpecularPass || gRenderPass == RenderPass::Emissive;
}

void GameRender::BeginEmissive() {
  // White ambient also makes DrawBufferForPass use the ordinary texture instead of the emissive
  // map.
  if (device && gRenderPass == RenderPass::Emissive) device->SetRenderState(RenderState::Ambient, kAmbientWhite);
}

void GameRender::EndEmissive() {
  // Sets the ambient to 0 instead of an earlier value, so these scopes do not nest.
  if (device && gRenderPass == RenderPass::Emissive) device->SetRenderState(RenderState::Ambient, 0);
}

// A counter rather than a flag, so scopes can nest; the default shadow colour returns when the
// last one closes.
bool GameRender::BeginShadowColorOverride() {
  if (static_cast<int>(gRenderPass) > static_cast<int>(RenderPass::Emissive)) {
    ++gShadowColorOverrideCount;
    return true;
  }
  return false;
}

void GameRender::EndShadowColorOverride(bool raised) {
  // The pass is tested again here, so gRenderPass must not change inside a scope, or the count
  // would stay raised.
  if (static_cast<int>(gRenderPass) > static_cast<int>(RenderPass::Emissive) && raised) --gShadowColorOverrideCount;
}
