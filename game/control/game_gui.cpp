/*
 * Builds and drives the game's overlay: title, pause menu, HUD texts, map, message line, win
 * lines, vignette and screen fade. Init creates the controls and registers the object for
 * GetGameGui, and OnResetDevice places them for the current screen size. Per frame, Update turns
 * GameControl and player state into control texts, colours and visibility, and Render then draws
 * the map, icons and dialog from that. Player data passes through a GuiPlayer snapshot, while
 * layout numbers and fades come from the gui helpers. Button presses come back through OnGuiEvent,
 * which hands them to GameControl or the host.
 */
#include "game/control/game_gui.h"

#include <algorithm>
#include <cmath>

#include "engine/control/application.h"
#include "engine/core/console_variable.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_timer.h"
#include "engine/render/dialog_resources.h"
#include "engine/render/game_render.h"
#include "engine/render/screen_lists.h"
#include "engine/render/terrain_render.h"
#include "engine/terrain/game_terrain.h"
#include "game/control/game_control.h"
#include "game/control/resource_ids.h"
#include "game/control/vignette_mesh.h"
#include "game/player/player.h"
#include "platform/host.h"

// The switches act at different points: help messages feed the colour of the message line, the HUD
// switch gates map, icons and dialog together, and the vignette switch gates just the darkened
// border.
bool g_showHelpMessages = true;
bool g_showHud = true;
bool g_showVignette = true;

namespace {
ConsoleVariable s_showHelpMessagesVar("showHelpMessages", g_showHelpMessages);
ConsoleVariable s_showHudVar("showHud", g_showHud);
ConsoleVariable s_showVignetteVar("showVignette", g_showVignette);

// A non-owning pointer, set by Init and cleared by the destructor of the same object, so
// GetGameGui returns null before the first Init.
GameGui* s_gameGui = nullptr;

// Dialog fonts: the HUD's small bold, the menu and HUD text, the message and
// win lines, the title and countdown.
constexpr int kFontSmall = 0;
constexpr int kFontText = 1;
constexpr int kFontLarge = 2;
constexpr int kFontHuge = 3;

// Colours are ARGB with alpha in the top byte. A text in this colour draws nothing although its
// control still counts as visible, which is how several lines are hidden without SetVisible.
constexpr uint32_t kTransparentWhite = 0x00FFFFFFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The look of map cell (cx, cy) from the explored grid of the current save.
gui::CellLook CellLookAt(const GameControl* control, int cx, int cy, bool player, bool target, float pulse) {
  // Stands in when there is no GameControl, so the map code can read a record without a null check
  // of its own.
  static const SaveRecord kNone;
  return GameGui::MapCellLook(control ? control->GetCurrentSave() : kNone, GameTerrain::gridWidth, cx, cy, player,
                              target, pulse);
}

void PlaceControl(ui::Control* c, const gui::Place& p) {
  c->SetLocation(p.x, p.y);
  c->SetSize(p.w, p.h);
}

}  // namespace

const char* const kWebsiteUrl = "https://vorlassa.example/";

// Copies what the GUI needs from the live player. Without a player it returns false and leaves out
// untouched, so callers must test the result before using any field.
bool ReadGuiPlayer(GuiPlayer& out) {
  const GamePlayer* p = g_player;
  if (!p) return false;
  out.hud.health = p->health;
  out.hud.maxHealth = p->maxHealth;
  out.hud.missiles = p->missiles;
  out.hud.maxMissiles = p->maxMissiles;
  out.hud.longShotCount = p->longShotCount;
  out.hud.bounceCount = p->bounceCount;
  out.hasMiningLaser = p->hasMiningLaser;
  out.hasJumpBoosters = p->hasJumpBoosters;
  out.position = p->GetPosWorld();
  out.timeSinceDeath = GamePlayer::GetTimeSinceDeath();
  out.spawnTime = p->spawnTime;
  return true;
}

GameGui* GetGameGui() { return s_gameGui; }

// sx and sy are half sizes, because the quad's corners lie at -1 and 1: a value of 32 covers 64
// pixels. The y scale is negated because screen y grows downwards while the quad's y grows
// upwards.
gfx::Mat4 MakeSpriteMatrix(float x, float y, float sx, float sy) {
  return GameRender::MakeSpriteMatrix(XForm2(x, y, 0.0f), Vector2(sx, -sy));
}

// The upper bounds are tested against W and a negative index also counts as outside. A cell off
// the grid therefore gets kind 0 without the explored array being read, which matters because the
// corner map asks for cells beyond the terrain's edge.
gui::CellLook GameGui::MapCellLook(const SaveRecord& record, int W, int cx, int cy, bool player, bool target,
                                   float pulse) {
  const int index = SaveRecord::ExploredIndex(cx, cy);
  const bool inGrid = cx < W && cy < W && index >= 0;
  const int kind = inGrid ? record.explored[index] : 0;
  return gui::MinimapCellLook(inGrid, kind, player, target, pulse);
}

// The resources may be null; Init then falls back to the shared DialogResourceManager.
GameGui::GameGui(ui::Resources* resources_) : resources(resources_) {}

// The pointer is cleared only if it still refers to this object, so destroying an older GUI after
// a newer one has run Init leaves the newer one registered.
GameGui::~GameGui() {
  if (s_gameGui == this) s_gameGui = nullptr;
}

// Creates the controls with zero position and size and leaves the placing to OnResetDevice at the
// end. The callback captures this, so the object must stay at its address for as long as the
// dialog can raise events.
void GameGui::Init() {
  s_gameGui = this;
  dialog.Init(resources ? resources : &DialogResourceManager::GetInstance());
  dialog.SetCallback([this](int event, int id, ui::Control*) { OnGuiEvent(event, id); });

  dialog.SetFont(kFontSmall, "Arial Bold", 14);
  dialog.SetFont(kFontText, "Arial", 26);
  dialog.SetFont(kFontLarge, "Arial Bold", 46);
  dialog.SetFont(kFontHuge, "Arial Bold", 64);

  // Indexed directly by control id, so the ids from kGuiNewGame to kGuiQuit must start at 0 and
  // keep this order. A new button needs its id and its label inserted at the same position.
  const char* const buttons[] = {"New Game", "Continue", "Website", "Full Screen", "Quit"};
  for (int id = kGuiNewGame; id <= kGuiQuit; ++id) {
    ui::Button* b = dialog.AddButton(id, buttons[id], 0, 0, 0, 0);
    b->SetFont(kFontText);
    b->SetFillColor(ui::ControlState::Normal, 0x80333333u);
    b->SetFillColor(ui::ControlState::Disabled, 0xC8808080u);
    b->SetFillColor(ui::ControlState::Hidden, 0u);
  }
  struct StaticDef {
    int id;
    const char* text;
    int font;
    uint32_t color;
    uint32_t format;
  };
  // Lines that start in transparent white stay unseen until the matching update method gives them
  // some alpha.
  const StaticDef statics[] = {
      {kGuiTitle, "Vorlassa", kFontHuge, kTransparentWhite, ui::kFormatCentre},
      {kGuiTicker, gui::TickerText(0), kFontText, kWhite, ui::kFormatCentre},
      {kGuiTanks, "tanks", kFontText, kWhite, ui::kFormatLeft},
      {kGuiEnergy, "energy", kFontText, kWhite, ui::kFormatLeft},
      {kGuiMissiles, "missiles", kFontText, kWhite, ui::kFormatLeft},
      {kGuiLongShot, "long shots", kFontText, kWhite, ui::kFormatLeft},
      {kGuiBounce, "bounces", kFontText, kWhite, ui::kFormatLeft},
      {kGuiMessage, "", kFontLarge, kTransparentWhite, ui::kFormatCentreWrapped},
      {kGuiCountdown, "", kFontHuge, kTransparentWhite, ui::kFormatCentre},
      {kGuiWin, "You Win!", kFontLarge, kTransparentWhite, ui::kFormatCentre},
      {kGuiFinishTime, "time", kFontText, kTransparentWhite, ui::kFormatCentre},
      {kGuiCredits, gui::kClosingCredits, kFontText, kTransparentWhite, ui::kFormatCentre},
  };
  for (const StaticDef& s : statics) {
    ui::Static* c = dialog.AddStatic(s.id, s.text, 0, 0, 0, 0);
    c->SetFont(s.font);
    c->SetTextColor(s.color);
    c->SetFormat(s.format);
  }
  OnResetDevice();
}

// Works out all places again from g_screenWidth and g_screenHeight, so it has to run after each
// change of screen size. It relies on the controls made in Init and skips any that GetControl does
// not find.
void GameGui::OnResetDevice() {
  const int w = g_screenWidth;
  const int h = g_screenHeight;
  dialog.SetLocation(0, 0);
  dialog.SetSize(w, h);
  // The label names the mode a press switches to, not the present one: a windowed game shows "Full
  // Screen".
  if (ui::Control* b = dialog.GetControl(kGuiFullScreen)) {
    b->SetText(platform::GetHost().IsWindowed() ? "Full Screen" : "Window");
  }
  struct Anchor {
    int id, x, y;
  };
  // Some lines share a spot because they belong to different screens: title and win line both sit
  // at y 20, ticker and finishing time at y 85. UpdateMenus hides the title pair once the title
  // screen is left, which keeps them from overlapping the win lines.
  const Anchor anchors[] = {
      {kGuiCountdown, w / 2, h - 120}, {kGuiTitle, w / 2, 20},  {kGuiWin, w / 2, 20},     {kGuiTicker, w / 2, 85},
      {kGuiFinishTime, w / 2, 85},     {kGuiCredits, w / 2, 145}, {kGuiTanks, 15, 15},    {kGuiEnergy, 25, 47},
      {kGuiMissiles, 25, 79},          {kGuiBounce, 64, 111},   {kGuiLongShot, 135, 111},
  };
  for (const Anchor& a : anchors) {
    if (ui::Control* c = dialog.GetControl(a.id)) c->SetLocation(a.x, a.y);
  }
  if (ui::Control* c = dialog.GetControl(kGuiMessage)) PlaceControl(c, gui::MessageLine(w, h));

  const GameControl* control = GetGameControl();
  // Without a GameControl the title offers "New Game".
  LayoutTitleChoice(control && control->HasContinuableSave());
  // Slot 0 is the place shared by "New Game" and "Continue", already filled above. Slots 1 to 3
  // reach Website, Full Screen and Quit by adding to kGuiContinue, so those ids must stay
  // consecutive.
  for (int slot = 1; slot <= 3; ++slot) {
    if (ui::Control* b = dialog.GetControl(kGuiContinue + slot)) PlaceControl(b, gui::TitleButton(slot, w, h));
  }
}

// Both buttons use title slot 0, so exactly one is made visible and just that one is placed. If
// either control is absent nothing changes.
void GameGui::LayoutTitleChoice(bool save) {
  ui::Control* newGame = dialog.GetControl(kGuiNewGame);
  ui::Control* cont = dialog.GetControl(kGuiContinue);
  if (!newGame || !cont) return;
  cont->SetVisible(save);
  newGame->SetVisible(!save);
  PlaceControl(save ? cont : newGame, gui::TitleButton(0, g_screenWidth, g_screenHeight));
}

// The title flag is read once so that menus and HUD texts agree within a frame. Without a
// GameControl the controls keep their last state.
void GameGui::Update() {
  GameControl* control = GetGameControl();
  if (!control) return;
  UpdateTitleAndTicker(*control);
  UpdateWinScreen(*control);
  UpdateCountdown(*control);
  const bool title = control->IsTitleScreen();
  UpdateMenus(*control, title);
  UpdateHudTexts(title);
  UpdateMessageLine();
}

// Ticker and title run off the same clock, the seconds since the credits started. A negative entry
// means no ticker line is due; the old text then stays in the control and is hidden by its colour.
void GameGui::UpdateTitleAndTicker(const GameControl& control) {
  const float U = SecondsSince(control.GetCreditsStartTime());
  const gui::TickerLook ticker = gui::Ticker(U);
  if (ui::Control* c = dialog.GetControl(kGuiTicker)) {
    if (ticker.entry >= 0) {
      c->SetTextColor(gui::WhiteWithAlpha(ticker.alpha));
      c->SetText(gui::TickerText(ticker.entry));
    } else {
      c->SetTextColor(kTransparentWhite);
    }
  }
  if (ui::Control* c = dialog.GetControl(kGuiTitle)) c->SetTextColor(gui::WhiteWithAlpha(gui::TitleAlpha(U)));
}

// The three win lines share one colour worked out from the time since the win, so they fade
// together. Before a win they are hidden by zero alpha and keep their text.
void GameGui::UpdateWinScreen(const GameControl& control) {
  const int winIds[] = {kGuiWin, kGuiFinishTime, kGuiCredits};
  if (control.IsGameWon()) {
    const uint32_t color = gui::WhiteWithAlpha(TarvikMath::Percent(0.0f, 6.0f, SecondsSince(control.GetWinTime())));
    if (ui::Control* c = dialog.GetControl(kGuiFinishTime)) c->SetText(gui::FinishingTimeText(control.GetFinishTime()));
    for (int id : winIds) {
      if (ui::Control* c = dialog.GetControl(id)) {
        c->SetVisible(true);
        c->SetTextColor(color);
      }
    }
  } else {
    for (int id : winIds) {
      if (ui::Control* c = dialog.GetControl(id)) c->SetTextColor(kTransparentWhite);
    }
  }
}

// Visibility follows the self-destruct timer: an unset timer hides the line, a set one takes text
// and colour from a single CountdownLook so that the two match.
void GameGui::UpdateCountdown(const GameControl& control) {
  ui::Control* c = dialog.GetControl(kGuiCountdown);
  if (!c) return;
  if (!control.GetSelfDestructTimer().IsSet()) {
    c->SetVisible(false);
  } else {
    const gui::CountdownLook look = gui::Countdown(control.GetSelfDestructTimer().GetTimeLeft());
    c->SetText(look.text);
    c->SetTextColor(look.argb);
    c->SetVisible(true);
  }
}

// Off the title screen, "Continue" and the three buttons after it form the pause menu, visible
// only while paused. "Continue" is moved from its title slot to the pause column here, and
// OnGuiEvent treats it as resume in that state.
void GameGui::UpdateMenus(const GameControl& control, bool title) {
  if (!title) {
    for (int id : {kGuiTitle, kGuiTicker, kGuiNewGame}) {
      if (ui::Control* c = dialog.GetControl(id)) c->SetVisible(false);
    }
    for (int slot = 0; slot < 4; ++slot) {
      ui::Control* b = dialog.GetControl(kGuiContinue + slot);
      if (!b) continue;
      b->SetVisible(control.paused);
      if (control.paused) PlaceControl(b, gui::PauseButton(slot, g_screenWidth, g_screenHeight));
    }
  }
  // A reset whose load refused the save takes "Continue" back.
  if (ui::Control* c = dialog.GetControl(kGuiContinue); title && c && c->IsVisible() != control.HasContinuableSave()) {
    // Reached only on the title screen and only when the button's visibility disagrees with the
    // save state, so the layout is not redone every frame.
    LayoutTitleChoice(control.HasContinuableSave());
  }
  // On the title screen "Continue" needs a save to load. During a run it resumes the paused game,
  // so it stays enabled even when no save exists.
  if (ui::Control* c = dialog.GetControl(kGuiContinue)) c->SetEnabled(control.HasContinuableSave() || !title);
}

// On the title screen, or without a player, the strings are emptied rather than the controls
// hidden, so the next frame with a player fills them again with no visibility to restore.
void GameGui::UpdateHudTexts(bool title) {
  GuiPlayer player;
  if (!title && ReadGuiPlayer(player)) {
    gui::MakeHudTexts(player.hud, hud);
  } else {
    hud.tanks.clear();
    hud.energy.clear();
    hud.missiles.clear();
    hud.bounce.clear();
    hud.longShot.clear();
  }
  // Holds pointers into the hud member, so the loop below copies no strings of its own.
  const std::pair<int, const std::string*> hudTexts[] = {{kGuiTanks, &hud.tanks},
                                                         {kGuiEnergy, &hud.energy},
                                                         {kGuiMissiles, &hud.missiles},
                                                         {kGuiBounce, &hud.bounce},
                                                         {kGuiLongShot, &hud.longShot}};
  for (const auto& [id, text] : hudTexts) {
    if (ui::Control* c = dialog.GetControl(id)) c->SetText(*text);
  }
}

// The shift isolates the alpha byte: the text is handed over only when something would show. An
// expired, unset or switched-off message leaves the old text in place under a transparent colour.
void GameGui::UpdateMessageLine() {
  ui::Control* c = dialog.GetControl(kGuiMessage);
  if (!c) return;
  const bool set = messageTime != GameTimer::NOT_SET;
  const uint32_t color = gui::MessageColor(set, set ? SecondsSince(messageTime) : 0.0f, g_showHelpMessages);
  if (color >> 24) c->SetText(messageText);
  c->SetTextColor(color);
}

// Copies the text, so the caller's buffer may go away afterwards. A new message replaces the
// current one and restarts its clock, even if the words are the same.
void GameGui::SetMessage(std::string_view text) {
  messageText.assign(text);
  messageTime = GameTimer::gameTime;
}

// Draws from back to front: vignette, map, icons, dialog. The screen fade goes in at one of two
// places: while paused it comes before the map and dialog so that the menu stays readable,
// otherwise it comes last and covers the HUD as well.
void GameGui::Render(float elapsed) {
  const int w = g_screenWidth;
  const int h = g_screenHeight;
  const int sizeClass = gui::SizeClass(w, h);
  const GameControl* control = GetGameControl();
  const bool paused = control && control->paused;
  const bool title = control && control->IsTitleScreen();

  if (g_render && g_render->GetDevice()) {
    if (g_showVignette && g_camera) {
      const float u = static_cast<float>(w) / 2.0f;
      const float v = static_cast<float>(h) / 2.0f;
      const float g = g_camera->gameplayAspect;
      const float a = g_camera->aspect;
      Vector2 half(u, v);
      // Fits the gameplay aspect into the screen as half sizes. For 1600 by 800 with a camera
      // aspect of 2 and a gameplay aspect of 1.5, the result is 600 by 400: full height, narrower
      // than the screen. A screen narrower than the gameplay aspect keeps its full width instead.
      // An aspect of zero or less leaves the whole screen.
      if (g > 0.0f) half = a > g ? Vector2(v * g, v) : Vector2(u, u / g);
      // The mesh follows the built-in image; one the player put in its place
      // is drawn as it is.
      const GameTextureSlot& image = g_render->diffuseTextures[texture_ids::kVignette];
      if (image.texture && !image.builtin) {
        g_render->DrawScreenSpace(MakeSpriteMatrix(u, v, half.x, half.y), g_render->quad, Color(0, 0, 0, 0.2f),
                                  texture_ids::kVignette);
      } else {
        DrawVignette(lists, u, v, half.x, half.y);
      }
    }
    if (paused) RenderScreenFade();
    GuiPlayer player;
    if (control && !title && g_showHud && ReadGuiPlayer(player)) {
      RenderMap(player, sizeClass);
      // The icons use the same size threshold as the dialog, whose texts stand beside them. The
      // map has no such test here, as RenderMap decides by size class itself.
      if (sizeClass >= 1) RenderHudIcons(player);
    }
  }

  // The dialog takes input exactly while it is drawn: an invisible button
  // must not be clickable.
  const bool drawDialog = g_showHud && sizeClass >= 1;
  dialog.SetInputEnabled(drawDialog);
  if (drawDialog) dialog.Render(elapsed);

  // The second place for the fade, taken when the branch for a paused game above was not, so it is
  // drawn at most once per frame.
  if (!paused && g_render && g_render->GetDevice()) RenderScreenFade();
}

// Draws the full grid while paused and otherwise a small window centred on the player's cell. It
// uses g_render without a test, so the caller must have checked renderer and device first, as
// Render does.
void GameGui::RenderMap(const GuiPlayer& player, int sizeClass) {
  if (!g_terrain) return;
  const GameControl* control = GetGameControl();
  int px = 0, py = 0;
  g_terrain->WorldToPatchUnclamped(player.position, px, py);
  // Start values far off any cell drawn here, so no cell is marked as the target unless TargetCell
  // writes a position.
  int tx = -1000000, ty = -1000000;
  gui::TargetCell(player.hud.maxMissiles, player.hasMiningLaser, player.hasJumpBoosters,
                  g_terrain->IsRemoved(gui::kFinalGoalHandle), tx, ty);
  const int W = GameTerrain::gridWidth;
  const int w = g_screenWidth;
  const int h = g_screenHeight;
  if (control && control->paused) {
    const gui::FullMap m = gui::FullMapLayout(w, h, W);
    const float pulse = gui::CellPulse(GameTimer::realTime);
    mapCells.clear();
    for (int i = 0; i < W; ++i) {
      for (int j = 0; j < W; ++j) {
        MapCell& cell = mapCells.emplace_back();
        cell.cx = i;
        cell.cy = j;
        // c is half a cell, so centres lie 2 * c apart. World rows run upwards and screen y
        // downwards, hence the minus for j: with c = 8, cell (2, 1) is centred at x0 + 32, y0 -
        // 16.
        cell.x = static_cast<float>(m.x0 + 2 * m.c * i);
        cell.y = static_cast<float>(m.y0 - 2 * m.c * j);
        cell.look = CellLookAt(control, i, j, i == px && j == py, i == tx && j == ty, pulse);
      }
    }
    DrawMapCells(lists, GameTerrainRender::GetMapTexture().AsTexture(), W, m.c, mapCells, true);
  } else {
    int bx = 0, by = 0;
    if (gui::CornerMapCentre(sizeClass, w, bx, by)) {
      // The cells RenderMinimapCell would draw one by one, in a few batched
      // draws (the same pixels: cells do not overlap).
      const int n = sizeClass;
      const float pulse = gui::CellPulse(GameTimer::realTime);
      mapCells.clear();
      for (int dx = -n; dx <= n; ++dx) {
        for (int dy = -n; dy <= n; ++dy) {
          MapCell& cell = mapCells.emplace_back();
          cell.cx = px + dx;
          cell.cy = py + dy;
          // The step of 32 pixels is twice the half size 16 passed to DrawMapCells below; change
          // one and the other must follow, or the cells overlap or leave gaps.
          cell.x = static_cast<float>(bx + 32 * dx);
          cell.y = static_cast<float>(by - 32 * dy);
          cell.look = CellLookAt(control, cell.cx, cell.cy, dx == 0 && dy == 0, cell.cx == tx && cell.cy == ty, pulse);
        }
      }
      DrawMapCells(lists, GameTerrainRender::GetMapTexture().AsTexture(), W, 16, mapCells, true);
      // The player's dot at its place inside the middle cell.
      const Vector2 q = player.position - g_terrain->GetPosition();
      const float S = static_cast<float>(GameTerrain::patchSize) * GameTerrain::tileSize;
      // Subtracting the floor gives a remainder from 0 up to S for negative positions too, where
      // fmod would give a negative one. With S = 16 and q.x = -4, the floor is -1 and fx is 12,
      // which puts the dot at bx - 16 + 24 = bx + 8.
      const float fx = q.x - S * std::floor(q.x / S);
      const float fy = q.y - S * std::floor(q.y / S);
      const float dotX = static_cast<float>(bx) - 16.0f + 32.0f * fx / S;
      const float dotY = static_cast<float>(by) + 16.0f - 32.0f * fy / S;
      // A red square of 4 by 4 pixels with a white one of 2 by 2 on top, so the order of the two
      // draws matters.
      g_render->DrawScreenSpace(MakeSpriteMatrix(dotX, dotY, 2, 2), g_render->quad, Color(1, 0, 0, 1), 0);
      g_render->DrawScreenSpace(MakeSpriteMatrix(dotX, dotY, 1, 1), g_render->quad, Color(1, 1, 1, 1), 0);
    }
  }
  // Leaves alpha blending on for the icons and the dialog that follow.
  g_render->GetDevice()->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
}

void GameGui::DrawVignette(DrawLists& lists, float x, float y, float hx, float hy) {
  // The negated comparisons also turn away NaN sizes, which a plain test for zero or less would
  // let through.
  if (!g_render || !g_render->GetDevice() || !(hx > 0.0f) || !(hy > 0.0f)) return;
  gfx::Device* device = g_render->GetDevice();
  const std::vector<gfx::ColorVertex>& mesh = vignette::Mesh(lists.vignette, lists.vignetteShape, x, y, hx, hy);
  // The mesh is black, so the source term of the usual blend is zero: with
  // ZERO as its factor the blend gives the same dst (1 - a) and the software
  // renderer leaves that term out of every pixel.
  const uint32_t src = device->GetRenderState(gfx::RenderState::SrcBlend);
  device->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendZero);
  DrawColouredScreenList(mesh);
  device->SetRenderState(gfx::RenderState::SrcBlend, src);
}

void GameGui::RenderMinimapCell(int c, int cx, int cy, float x, float y, bool player, bool target) {
  const gui::CellLook look =
      CellLookAt(GetGameControl(), cx, cy, player, target, gui::CellPulse(GameTimer::realTime));
  DrawMinimapCell(GameTerrainRender::GetMapTexture().AsTexture(), GameTerrain::gridWidth, c, cx, cy, x, y, look);
}

// Sorts the cells into three lists and draws grey cells, explored cells and overlays in that
// order, so a highlight lands on top of its cell. This matches drawing cell by cell as long as
// cells do not overlap. Unbatched calls go through DrawMinimapCell, so a change to a cell's look
// has to be made in both. W must be positive because it is divided by.
void GameGui::DrawMapCells(DrawLists& lists, gfx::Texture map, int W, int c, const std::vector<MapCell>& cells,
                           bool batched) {
  if (!g_render || !g_render->GetDevice() || W <= 0) return;
  if (!batched) {
    for (const MapCell& cell : cells) DrawMinimapCell(map, W, c, cell.cx, cell.cy, cell.x, cell.y, cell.look);
    return;
  }
  gfx::Device* device = g_render->GetDevice();
  auto shown = [&](const Color& col) { return UntexturedScreenColour(*device, col); };

  std::vector<gfx::ColorVertex>& grey = lists.grey;
  std::vector<gfx::ColorVertex>& overlays = lists.overlays;
  std::vector<gfx::UnitVertex>& explored = lists.explored;
  grey.clear();
  overlays.clear();
  explored.clear();
  // The unit quad's corners (x, y, u, v) as two triangles, in screen pixels
  // (y down) for a cell of half size `half` at (x, y).
  static constexpr float kCorner[6][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1},
                                          {-1, -1, 0, 1}, {1, 1, 1, 0}, {1, -1, 1, 1}};
  auto addColoured = [](std::vector<gfx::ColorVertex>& out, float x, float y, float half, uint32_t argb) {
    AppendScreenRect(out, x - half, y - half, x + half, y + half, argb);
  };
  const uint32_t outerGrey = shown(Color(0.3f, 0.3f, 0.3f, 0.4f));
  const uint32_t innerGrey = shown(Color(1, 1, 1, 0.4f));
  const float inv = 1.0f / static_cast<float>(W);
  const float half = static_cast<float>(c);
  for (const MapCell& cell : cells) {
    if (cell.look.kind < 1) {
      // An unexplored cell is two blended squares, the lighter inner one appended second so that
      // it blends over the outer. With c = 16 their half sizes are 16 and 12.8.
      addColoured(grey, cell.x, cell.y, half, outerGrey);
      addColoured(grey, cell.x, cell.y, 0.8f * half, innerGrey);
    } else if (map.id) {
      // The cell's strip of the map texture, as DrawMinimapCell's texture
      // transform gives it.
      const float u0 = static_cast<float>(cell.cx) * inv;
      // The texture's top row is the highest cell row: with W = 4, cy = 3 gives v0 = 0 and cy = 0
      // gives 0.75.
      const float v0 = 1.0f - static_cast<float>(cell.cy + 1) * inv;
      for (const auto& k : kCorner) {
        // The corner's y is subtracted because kCorner has y upwards: the corner with y = 1 lands
        // at the top edge, where v equals v0.
        explored.push_back({cell.x + k[0] * half, cell.y - k[1] * half, 0.0f, k[2] * inv + u0, k[3] * inv + v0});
      }
    }
    // An overlay is scaled by its alpha and added, so one with zero alpha would change no pixel
    // and is left out.
    if (cell.look.overlay && cell.look.color.a != 0.0f) {
      addColoured(overlays, cell.x, cell.y, half, shown(cell.look.color));
    }
  }

  DrawColouredScreenList(grey);
  if (!explored.empty()) {
    // Map pictures replace what lies beneath them, so blending is off for this draw and back on
    // for the overlays, which need it.
    device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
    DrawScreenList(explored.data(), explored.size(), sizeof(gfx::UnitVertex), gfx::kFvfUnitVertex, map);
    device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
  }
  if (!overlays.empty()) {
    device->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
    // Adds the overlay to the cell instead of mixing the two. Only the destination factor has to
    // be put back, since source alpha is also the source half of the usual blend.
    device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendOne);
    DrawColouredScreenList(overlays);
    device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
  }
}

// Draws one cell at once through the sprite quad, with the same rules for grey, picture and
// overlay as the batched path. The picture is the whole map texture shrunk to one cell's part by a
// texture transform.
void GameGui::DrawMinimapCell(gfx::Texture map, int W, int c, int cx, int cy, float x, float y,
                              const gui::CellLook& look) {
  if (!g_render || !g_render->GetDevice() || W <= 0) return;
  gfx::Device* device = g_render->GetDevice();
  const float half = static_cast<float>(c);
  const gfx::Mat4 matrix = MakeSpriteMatrix(x, y, half, half);
  if (look.kind < 1) {
    g_render->DrawScreenSpace(matrix, g_render->quad, Color(0.3f, 0.3f, 0.3f, 0.4f), 0);
    g_render->DrawScreenSpace(MakeSpriteMatrix(x, y, 0.8f * half, 0.8f * half), g_render->quad,
                              Color(1, 1, 1, 0.4f), 0);
  } else {
    if (map.id) {
      using gfx::TextureStageState;
      // The flags, scale and offset are kept and restored after the draw; otherwise later textured
      // sprites would show just a cell-sized part of their image.
      const uint32_t savedFlags = device->GetTextureStageState(0, TextureStageState::TextureTransformFlags);
      const gfx::Vec2 savedScale = device->GetTextureTransformScale(0);
      const gfx::Vec2 savedOffset = device->GetTextureTransformOffset(0);
      const float inv = 1.0f / static_cast<float>(W);
      // Row 0 of the map texture is the world's top: cell row cy is the
      // strip 1 - (cy + 1) / W from the top.
      device->SetTextureTransform(0, {inv, inv},
                                  {static_cast<float>(cx) * inv, 1.0f - static_cast<float>(cy + 1) * inv});
      device->SetTextureStageState(0, TextureStageState::TextureTransformFlags, gfx::kTtfCount2);
      device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
      g_render->DrawScreenSpaceTexture(map, g_render->quad, matrix, Color(1, 1, 1, 1));
      device->SetTextureStageState(0, TextureStageState::TextureTransformFlags, savedFlags);
      device->SetTextureTransform(0, savedScale, savedOffset);
      device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    }
  }
  if (look.overlay) {
    device->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
    device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendOne);
    g_render->DrawScreenSpace(matrix, g_render->quad, look.color, 0);
    device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
  }
}

// The missile icon depends on capacity, not on the current count, so it stays when the missiles
// run out. The fixed positions go with the text anchors in OnResetDevice and must move together
// with them.
void GameGui::RenderHudIcons(const GuiPlayer& player) {
  const Color white(1, 1, 1, 1);
  if (player.hud.maxMissiles > 0) {
    g_render->DrawScreenSpace(MakeSpriteMatrix(38, 90, 32, 32), g_render->quad, white, texture_ids::kMissile);
  }
  if (player.hud.bounceCount > 0) {
    g_render->DrawScreenSpace(MakeSpriteMatrix(38, 128, 32, 32), g_render->quad, white, texture_ids::kBounceShot);
  }
  if (player.hud.longShotCount > 0) {
    g_render->DrawScreenSpace(MakeSpriteMatrix(110, 128, 32, 32), g_render->quad, white, texture_ids::kLongShot);
  }
}

void GameGui::RenderScreenFade() {
  GuiPlayer player;
  if (!g_render || !ReadGuiPlayer(player)) return;
  // A spawn time not yet set counts as zero seconds since spawning, so the fade is evaluated as at
  // the very moment of a spawn.
  const float sinceSpawn = player.spawnTime == GameTimer::NOT_SET ? 0.0f : SecondsSince(player.spawnTime);
  const float alpha = gui::ScreenFadeAlpha(player.timeSinceDeath, sinceSpawn);
  DrawScreenFade(lists, alpha);
}

void GameGui::DrawScreenFade(DrawLists& lists, float alpha) {
  // Skips the full-screen fill when nothing would show, and the negated form rejects a NaN alpha
  // too.
  if (!(alpha > 0.0f)) return;
  // The whole screen, untextured: the white texture would cost a sample per
  // pixel.
  FillScreenRect(lists.fade, 0.0f, 0.0f, static_cast<float>(g_screenWidth), static_cast<float>(g_screenHeight),
                 Color(1, 1, 1, alpha));
}

// Chooses the action by control id alone, and ids without a case, such as those of the text lines,
// do nothing. Without a GameControl even the host's buttons are ignored.
void GameGui::OnGuiEvent(int event, int id) {
  GameControl* control = GetGameControl();
  if (!control) return;
  platform::Host& host = platform::GetHost();
  switch (id) {
    case kGuiNewGame:
      control->StartNewGame();
      break;
    case kGuiContinue:
      // The button has two meanings: during a pause it lifts the pause and leaves the save alone,
      // on the title screen it continues from the save.
      if (control->paused) {
        control->paused = false;
      } else {
        control->ContinueSavedGame();
      }
      break;
    case kGuiWebsite:
      host.OpenUrl(kWebsiteUrl);
      break;
    case kGuiFullScreen:
      host.RequestToggleFullScreen();
      break;
    case kGuiQuit:
      host.RequestQuit(platform::kExitOk);
      break;
    default:
      break;
  }
}
