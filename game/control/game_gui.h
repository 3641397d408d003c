// GameGui: the game's screen overlay. One dialog holds the title, the credits
// ticker, the title and pause menus, the HUD texts, the help message line,
// the self-destruct countdown and the win screen; the minimap and the full
// map, the HUD icons, the vignette and the death and spawn fade are drawn
// with the render core's screen-space draws. The texts, colours and layouts
// come from the pure functions of game/control/gui_texts.h.
#pragma once

#include <string>
#include <vector>
#include <string_view>

#include "engine/core/game_gui_base.h"
#include "engine/core/game_timer.h"
#include "engine/core/tarvik_math.h"
#include "game/control/gui_texts.h"
#include "game/control/save_file.h"

#include "platform/gfx/device.h"

class GameControl;

// Console variables: "showHelpMessages", "showHud", "showVignette" (all 1).
extern bool g_showHelpMessages;
extern bool g_showHud;
extern bool g_showVignette;

// The address "Website" opens: a constant of the game, never read from a
// file or a console variable.
extern const char* const kWebsiteUrl;

// What the GUI reads from the player: HUD values, upgrades, position and the
// death and spawn clocks.
struct GuiPlayer {
  gui::HudValues hud;
  bool hasMiningLaser = false;
  bool hasJumpBoosters = false;
  Vector2 position;
  float timeSinceDeath = 0.0f;          // GamePlayer::GetTimeSinceDeath
  int spawnTime = GameTimer::NOT_SET;   // game-clock stamp
};
// Fills `out` from the global player; false while there is none.
bool ReadGuiPlayer(GuiPlayer& out);

// Dialog control ids.
enum GameGuiControl {
  kGuiNewGame = 0,
  kGuiContinue = 1,
  kGuiWebsite = 2,
  kGuiFullScreen = 3,
  kGuiQuit = 4,
  kGuiTitle = 5,
  kGuiTicker = 6,
  kGuiTanks = 8,
  kGuiEnergy = 9,
  kGuiMissiles = 10,
  kGuiLongShot = 11,
  kGuiBounce = 12,
  kGuiMessage = 14,
  kGuiCountdown = 15,
  kGuiWin = 16,
  kGuiFinishTime = 17,
  kGuiCredits = 18,
};

class GameGui : public GameGuiBase {
 public:
  // resources: the dialog's fonts and drawing (null: the program's manager).
  explicit GameGui(ui::Resources* resources = nullptr);
  ~GameGui() override;

  void Init() override;
  void OnResetDevice() override;
  void Update() override;
  void Render(float elapsed) override;

  // The dialog's event callback; only the control id is looked at.
  void OnGuiEvent(int event, int id);
  // Shows a help message (upgrades); ClearMessage ends it (respawn).
  void SetMessage(std::string_view text);
  void ClearMessage() { messageTime = GameTimer::NOT_SET; }

  // Vertex lists the GUI's drawing builds, kept between frames (a frame
  // allocates nothing once they have grown): the vignette's mesh with the
  // screen shape it was built for, the batched map's lists, the fade's quad.
  struct DrawLists {
    std::vector<gfx::ColorVertex> vignette;
    float vignetteShape[4] = {0, 0, 0, 0};  // centre and half size
    std::vector<gfx::ColorVertex> grey, overlays, fade;
    std::vector<gfx::UnitVertex> explored;
  };

  // The vignette over a quad of half size (hx, hy) centred at (x, y): the
  // darkening the vignette texture at colour (0, 0, 0, 0.2) gives, drawn as
  // a mesh of vertex alphas without the clear middle (kept in `lists`).
  static void DrawVignette(DrawLists& lists, float x, float y, float hx, float hy);
  // The look of map cell (cx, cy) of a world W patches wide from the
  // record's explored map; a cell outside the grid looks unexplored.
  static gui::CellLook MapCellLook(const SaveRecord& record, int W, int cx, int cy, bool player, bool target,
                                   float pulse);
  // The fade's white over the whole screen at `alpha` (kept in `lists`).
  static void DrawScreenFade(DrawLists& lists, float alpha);
  // The cell's draws with a given map texture of W x W patches (row 0 of
  // the texture is the world's top): unexplored cells as two grey quads,
  // explored ones as their part of the map, then the additive overlay.
  static void DrawMinimapCell(gfx::Texture map, int W, int c, int cx, int cy, float x, float y,
                              const gui::CellLook& look);
  // One cell of a map drawing: patch (cx, cy) centred at (x, y).
  struct MapCell {
    int cx = 0, cy = 0;
    float x = 0.0f, y = 0.0f;
    gui::CellLook look;
  };
  // Draws the cells with half size c, one by one as DrawMinimapCell does, or
  // batched: every grey quad in one coloured list, every explored cell in
  // one textured list and every overlay in one additive coloured list (a
  // handful of draws for the full map's 1024 cells). Cells do not overlap,
  // so only the order inside a cell matters, and that is kept; the pixels
  // are the same up to the rounding of colours to vertex bytes.
  static void DrawMapCells(DrawLists& lists, gfx::Texture map, int W, int c, const std::vector<MapCell>& cells,
                           bool batched);

  // The help message's text and its game-clock stamp (NOT_SET: none shown).
  const std::string& MessageText() const { return messageText; }
  int MessageTime() const { return messageTime; }

 private:
  // Update's steps, in the order it takes them.
  void UpdateTitleAndTicker(const GameControl& control);
  void UpdateWinScreen(const GameControl& control);
  void UpdateCountdown(const GameControl& control);
  // In play the pause row; on the title screen the reset's layout.
  void UpdateMenus(const GameControl& control, bool title);
  void UpdateHudTexts(bool title);
  void UpdateMessageLine();
  // The title menu's first slot: "Continue" when a save can be continued,
  // else "New Game".
  void LayoutTitleChoice(bool save);
  void RenderMap(const GuiPlayer& player, int sizeClass);
  // One map cell centred at (x, y) with half size c.
  void RenderMinimapCell(int c, int cx, int cy, float x, float y, bool player, bool target);
  void RenderScreenFade();
  void RenderHudIcons(const GuiPlayer& player);

  ui::Resources* resources;
  gui::HudTexts hud;
  std::vector<MapCell> mapCells;  // the full map's cells, kept between frames
  DrawLists lists;
  std::string messageText;
  int messageTime = GameTimer::NOT_SET;
};

// The one game GUI with its full type (set by GameGui::Init, cleared by its
// destructor); null otherwise.
GameGui* GetGameGui();

// A sprite of half size (sx, sy) centred at (x, y) in y-down screen pixels,
// its texture upright: the scaling (sx, -sy, 0), then the translation.
gfx::Mat4 MakeSpriteMatrix(float x, float y, float sx, float sy);
