// What the editor dialog draws is where it takes clicks: every palette cell
// is drawn (on the recording device) on the square that picks its entry,
// every button and edit box of the dialog and of the file prompt is drawn
// (on the recording canvas) on the rectangle the mouse hits it in, the
// prompt's controls lie on screen and never overlap (down to the smallest
// window, with as many rows of its file list as fit), and the prompt's
// message line is drawn on top once a first Return asks for a second.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/object_types.h"
#include "engine/terrain/tile_sets.h"
#include "platform/host.h"
#include "tests/editor/dialog_fixture.h"
#include "tests/support/recording_render.h"

namespace {

struct Square {
  float x, y, half;
};

// The screen squares of the single-quad draws of half size `half`, in draw
// order. A screen-space quad's world matrix is scale (h, -h), then the
// move to (x, y), then the map of the device's pixels onto clip space.
std::vector<Square> QuadsOfHalfSize(const RecordingBackend& rec, const gfx::Device& device, float half) {
  const float w = static_cast<float>(device.BackBufferWidth()), h = static_cast<float>(device.BackBufferHeight());
  std::vector<Square> out;
  for (const RecordingBackend::DrawRecord& d : rec.draws) {
    if (d.VertexCount() != 4) continue;
    const gfx::Mat4& m = d.state.world;
    const float hx = m.m[0][0] * w / 2, hy = m.m[1][1] * h / 2;
    if (std::fabs(hx - half) > 1e-3f || std::fabs(hy - half) > 1e-3f) continue;
    out.push_back({(m.m[3][0] + 1) * w / 2, (1 - m.m[3][1]) * h / 2, hx});
  }
  return out;
}

// Points of a square or rectangle a click may land on: the centre and just
// inside each corner.
std::vector<Vector2> InsidePoints(float left, float top, float right, float bottom) {
  const float e = 0.5f;
  return {{(left + right) / 2, (top + bottom) / 2}, {left + e, top + e}, {right - e, top + e},
          {left + e, bottom - e}, {right - e, bottom - e}};
}

bool Overlap(const ui::Rect& a, const ui::Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

class EditorLayoutTest : public DialogTest {
 public:
  EditorLayoutTest() {
    saved.Save(g_render);
    // Ten world files for the prompt's list, and one the prompt asks about.
    for (int i = 0; i < kPromptListedFiles; ++i) std::ofstream("w" + std::to_string(i) + ".2dt") << '\x0B';
  }
  void Resize(int sw, int sh) {
    g_screenWidth = sw;
    g_screenHeight = sh;
    gui.OnResetDevice();
    gui.Update();
  }
  // The fill the canvas drew on exactly this rectangle.
  bool Filled(const ui::Rect& r) const {
    for (const auto& op : res.canvas.ops) {
      if (op.kind == "fill" && op.rect.x == r.x && op.rect.y == r.y && op.rect.w == r.w && op.rect.h == r.h) {
        return true;
      }
    }
    return false;
  }
  // The cells of half size `half` drawn, in order, are those of the entries;
  // the cursor at each inside point of a cell picks its entry.
  void ExpectCellsPick(const RecordingBackend& rec, const gfx::Device& device, float half,
                       const std::vector<int>& entries, int (GameEditorGui::*pick)()) {
    ASSERT_FALSE(entries.empty());
    const std::vector<Square> cells = QuadsOfHalfSize(rec, device, half);
    ASSERT_EQ(cells.size(), entries.size());
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const Square& q = cells[k];
      for (const Vector2& p : InsidePoints(q.x - q.half, q.y - q.half, q.x + q.half, q.y + q.half)) {
        CursorAt(p.x, p.y);
        EXPECT_EQ((gui.*pick)(), entries[k]) << "the cell of " << entries[k] << " at " << p.x << ", " << p.y;
      }
    }
  }
  // Drawn on its rectangle, and the mouse at each inside point is over it.
  void ExpectDrawnWhereClicked(ui::Dialog& d, int id) {
    SCOPED_TRACE("control " + std::to_string(id));
    const ui::Control* c = d.GetControl(id);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->IsVisible());
    const ui::Rect r{c->GetRect().x + d.GetX(), c->GetRect().y + d.GetY(), c->GetRect().w, c->GetRect().h};
    ASSERT_GT(r.w, 0);
    ASSERT_GT(r.h, 0);
    EXPECT_TRUE(Filled(r)) << "not drawn on " << r.x << ", " << r.y << ", " << r.w << " x " << r.h;
    for (const Vector2& p : InsidePoints(r.x, r.y, r.x + r.w, r.y + r.h)) {
      gui.MsgProc(Mouse(platform::WM_MOUSEMOVE, static_cast<int>(p.x), static_cast<int>(p.y)));
      EXPECT_EQ(d.GetMouseOver(), c) << "not clicked at " << p.x << ", " << p.y;
    }
  }
};

TEST_F(EditorLayoutTest, EachControlIsDrawnWhereItTakesClicks) {
  struct Size {
    const char* name;
    int sw, sh;
    int listed;  // rows of the prompt's file list at least shown
  };
  const Size sizes[] = {{"1280 x 720", 1280, 720, kPromptListedFiles},
                        {"800 x 600", 800, 600, kPromptListedFiles},
                        {"640 x 400", 640, 400, 3},
                        {"the smallest window", platform::kMinWindowWidth, platform::kMinWindowHeight, 1}};
  GameObjectStub& record = AddStub(TileCentre(1, 1), 1);
  for (const Size& size : sizes) {
    SCOPED_TRACE(size.name);
    RecordingRender rr;
    // ---- tile palette: every filled cell picks its tile set
    editor.SetLayer(0);
    Resize(size.sw, size.sh);
    gui.Render(0);
    std::vector<int> sets;
    for (int i = 0; i < tileSetCount; ++i) {
      if (g_tileSets[i].foregroundColor.a > 0) sets.push_back(i);
    }
    ExpectCellsPick(*rr.recorder, *rr.device, 9.375f, sets, &GameEditorGui::PickTilePalette);

    // ---- object palette: every drawn cell picks its type
    editor.SetLayer(2);
    editor.selection.assign(1, &record);  // the attribute box shows
    Resize(size.sw, size.sh);
    rr.recorder->ClearRecords();
    res.canvas.ops.clear();
    // Shown only with atlas cells, which no texture has: drawn here all the same.
    for (int id : {kEdAtlasUp, kEdAtlasDown}) C(id)->SetVisible(true);
    gui.Render(0);
    std::vector<int> types;
    for (int id = 0; id <= ObjectTypeRegistry::Global().GetListedHighestTypeId(); ++id) {
      if (TypeTableHasEntry(id) && ObjectTypeRegistry::Global().Lookup(id).editorColor.a > 0) types.push_back(id);
    }
    ExpectCellsPick(*rr.recorder, *rr.device, 18.75f, types, &GameEditorGui::PickObjectPalette);

    // ---- the dialog's buttons and the attribute box
    for (int id : {kEdLayer1, kEdLayer0, kEdStubLayer, kEdSave, kEdLoad, kEdAutoSave, kEdGrid, kEdSnap, kEdBlockEdit,
                   kEdRandomize, kEdHelp, kEdAtlasUp, kEdAtlasDown, kEdAttributeBox}) {
      ExpectDrawnWhereClicked(gui.dialog, id);
    }
    editor.selection.clear();

    // ---- the file prompt, with its message line showing
    gui.ShowSaveFileDialog();
    gui.PromptNameBox()->SetValue("w0.2dt");
    gui.MsgProc(KeyDown(platform::VK_RETURN));
    ASSERT_TRUE(gui.IsModal());
    res.canvas.ops.clear();
    gui.Render(0);
    std::vector<int> clickable = {kPromptName, kPromptOk, kPromptCancel};
    int listed = 0;
    for (int i = 0; i < kPromptListedFiles; ++i) {
      if (!gui.promptDialog.GetControl(kPromptFirstFile + i)->IsVisible()) continue;
      clickable.push_back(kPromptFirstFile + i);
      ++listed;
    }
    EXPECT_GE(listed, size.listed) << "too few files listed";
    for (int id : clickable) ExpectDrawnWhereClicked(gui.promptDialog, id);
    // Every part of the prompt on screen, none over another: the clickable
    // controls, the message line and the title as drawn.
    std::vector<std::pair<int, ui::Rect>> parts;
    for (int id : clickable) parts.emplace_back(id, gui.promptDialog.GetControl(id)->GetRect());
    parts.emplace_back(kPromptMessage, gui.promptDialog.GetControl(kPromptMessage)->GetRect());
    const std::string title = gui.promptDialog.GetControl(kPromptTitle)->GetText();
    for (const auto& op : res.canvas.Texts()) {
      if (op.text == title) {
        parts.emplace_back(kPromptTitle, ui::Rect{op.rect.x, op.rect.y, res.fonts.MeasureLine(op.font, op.text),
                                                  res.fonts.LineHeight(op.font)});
      }
    }
    ASSERT_EQ(parts.back().first, kPromptTitle) << "the title is not drawn";
    for (std::size_t a = 0; a < parts.size(); ++a) {
      const ui::Rect& r = parts[a].second;
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= size.sw && r.y + r.h <= size.sh)
          << "prompt control " << parts[a].first << " is off screen";
      for (std::size_t b = a + 1; b < parts.size(); ++b) {
        EXPECT_FALSE(Overlap(r, parts[b].second))
            << "prompt controls " << parts[a].first << " and " << parts[b].first << " overlap";
      }
    }
    gui.CancelPrompt();
  }
}

TEST_F(EditorLayoutTest, TheMessageAskingForASecondReturnIsDrawnOverEverything) {
  g_terrainFilename = "terrain.2dt";
  Start();
  gui.ShowSaveFileDialog();
  gui.PromptNameBox()->SetValue("w3.2dt");
  gui.MsgProc(KeyDown(platform::VK_RETURN));
  ASSERT_TRUE(gui.IsModal());
  res.canvas.ops.clear();
  gui.Render(0);
  const std::string message = "\"w3.2dt\" exists. Press Return again to replace it.";
  const auto& ops = res.canvas.ops;
  std::size_t at = ops.size();
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (ops[i].kind == "text" && ops[i].text == message) at = i;
  }
  ASSERT_LT(at, ops.size()) << "the message is not drawn";
  const auto& line = ops[at];
  EXPECT_NE(line.argb >> 24, 0u) << "drawn invisible";
  const ui::Rect drawn{line.rect.x, line.rect.y, res.fonts.MeasureLine(line.font, line.text),
                       res.fonts.LineHeight(line.font)};
  EXPECT_TRUE(drawn.x >= 0 && drawn.y >= 0 && drawn.x + drawn.w <= g_screenWidth &&
              drawn.y + drawn.h <= g_screenHeight)
      << "off screen";
  if (line.clipped) {
    EXPECT_TRUE(line.clip.x <= drawn.x && line.clip.y <= drawn.y && line.clip.x + line.clip.w >= drawn.x + drawn.w &&
                line.clip.y + line.clip.h >= drawn.y + drawn.h)
        << "clipped away";
  }
  for (std::size_t i = at + 1; i < ops.size(); ++i) {
    if (ops[i].kind == "fill") EXPECT_FALSE(Overlap(ops[i].rect, drawn)) << "covered by a later fill";
  }
}

}  // namespace
