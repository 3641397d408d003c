// The resources of GameControl: the game's textures and sounds under their
// fixed ids, and its input bindings.
#include "game/control/game_control.h"

#include "engine/core/game_input.h"
#include "engine/core/game_sound.h"
#include "engine/render/game_render.h"
#include "game/control/resource_ids.h"
#include "platform/window_message.h"

// Ids are fixed: the game's objects draw and play by them.
const GameResourceEntry kGameTextures[121] = {
    {texture_ids::kWatermark, "watermark", 0}, {texture_ids::kSmoke, "smoke", 0},
    {texture_ids::kCircle, "circle", 0}, {texture_ids::kCrescent, "crescent", 0}, {texture_ids::kDot, "dot", 0},
    {texture_ids::kArrow, "arrow", 0}, {texture_ids::kLightMask, "lightMask", 0},
    {texture_ids::kGameFont, "gameFont", 0}, {texture_ids::kCarWheel, "carWheel", 0},
    {texture_ids::kCarTop, "carTop", 0}, {texture_ids::kCarTopEmissive, "carTopEmissive", 0},
    {texture_ids::kCarBack, "carBack", 0}, {texture_ids::kCarGun, "carGun", 0},
    {texture_ids::kRoundBug, "roundBug", 0}, {texture_ids::kRoundBug2, "roundBug2", 0},
    {texture_ids::kRoundBug3, "roundBug3", 0}, {texture_ids::kRoundBug3Top, "roundBug3Top", 0},
    {texture_ids::kRoundBug4, "roundBug4", 0}, {texture_ids::kRoundBug4Eyes, "roundBug4Eyes", 0},
    {texture_ids::kRoundBug5, "roundBug5", 0}, {texture_ids::kRoundBug5Top, "roundBug5Top", 0},
    {texture_ids::kRoundBug6, "roundBug6", 0}, {texture_ids::kRoundBug7, "roundBug7", 0},
    {texture_ids::kRoundBug8, "roundBug8", 0}, {texture_ids::kRoundBugEyes, "roundBugEyes", 0},
    {texture_ids::kHelpBlock, "helpBlock", 0}, {texture_ids::kHelpBlock2, "helpBlock2", 0},
    {texture_ids::kTurret, "turret", 0}, {texture_ids::kTurretLight, "turretLight", 0},
    {texture_ids::kTurretGun, "turretGun", 0}, {texture_ids::kPlayerBullet, "playerBullet", 0},
    {texture_ids::kPlayerBulletBounce, "playerBulletBounce", 0}, {texture_ids::kTurret2, "turret2", 0},
    {texture_ids::kTurretBullet2, "turretBullet2", 0}, {texture_ids::kBouncer, "bouncer", 0},
    {texture_ids::kBouncer2, "bouncer2", 0}, {texture_ids::kBouncer3, "bouncer3", 0},
    {texture_ids::kBouncerEyes, "bouncerEyes", 0}, {texture_ids::kFlyingBug, "flyingBug", 0},
    {texture_ids::kFlyingBug2, "flyingBug2", 0}, {texture_ids::kFlyingBugEyes, "flyingBugEyes", 0},
    {texture_ids::kFlyingBug2Eyes, "flyingBug2Eyes", 0}, {texture_ids::kMetroid, "metroid", 0},
    {texture_ids::kMissile, "missile", 0}, {texture_ids::kStatue, "statue", 0},
    {texture_ids::kMissilePod, "missilePod", 0}, {texture_ids::kEnergyTank, "energyTank", 0},
    {texture_ids::kBoostBoots, "boostBoots", 0}, {texture_ids::kLongShot, "longShot", 0},
    {texture_ids::kDigGun, "digGun", 0}, {texture_ids::kBounceShot, "bounceShot", 0},
    {texture_ids::kCrate, "crate", 0}, {texture_ids::kCrate2, "crate2", 0},
    {texture_ids::kBalanceBlock, "balanceBlock", 0}, {texture_ids::kGrass, "grass", 0},
    {texture_ids::kDroppingEnemy, "droppingEnemy", 0},
    {texture_ids::kDroppingEnemyOpen, "droppingEnemyOpen", 0},
    {texture_ids::kDroppingEnemy2, "droppingEnemy2", 0},
    {texture_ids::kDroppingEnemyOpen2, "droppingEnemyOpen2", 0},
    {texture_ids::kFloatingEnemy, "floatingEnemy", 0}, {texture_ids::kJumpingEnemy, "jumpingEnemy", 0},
    {texture_ids::kJumpingEnemy2, "jumpingEnemy2", 0}, {texture_ids::kJumpingEnemyEyes, "jumpingEnemyEyes", 0},
    {texture_ids::kJumpingEnemy2Eyes, "jumpingEnemy2Eyes", 0}, {texture_ids::kBoss, "boss", 0},
    {texture_ids::kBossCage, "bossCage", 0}, {texture_ids::kBossBack, "bossBack", 0},
    {texture_ids::kVignette, "vignette", 0}, {texture_ids::kMoon, "moon", 0}, {texture_ids::kSun, "sun", 0},
    {texture_ids::kSun2, "sun2", 0}, {texture_ids::kLightGel1, "lightGel1", 0},
    {texture_ids::kLightGel2, "lightGel2", 0}, {texture_ids::kTileBubbles, "tile_bubbles", 0},
    {texture_ids::kTileBubbles2, "tile_bubbles2", 0}, {texture_ids::kTileBubbles3, "tile_bubbles3", 0},
    {texture_ids::kTileBubbles4, "tile_bubbles4", 0}, {texture_ids::kTileBubbles5, "tile_bubbles5", 0},
    {texture_ids::kTileBushRed, "tile_bush_red", 0}, {texture_ids::kTileBushRed2, "tile_bush_red2", 0},
    {texture_ids::kTileBushRed3, "tile_bush_red3", 0}, {texture_ids::kTileBushRed4, "tile_bush_red4", 0},
    {texture_ids::kTileBushBlue, "tile_bush_blue", 0}, {texture_ids::kTileBushBlue2, "tile_bush_blue2", 0},
    {texture_ids::kTileBushBlue3, "tile_bush_blue3", 0}, {texture_ids::kTileBushBlue4, "tile_bush_blue4", 0},
    {texture_ids::kTileFoliageFine, "tile_foliage_fine", 0}, {texture_ids::kTileLava, "tile_lava", 0},
    {texture_ids::kTileLava2, "tile_lava2", 0}, {texture_ids::kTileWater, "tile_water", 0},
    {texture_ids::kTileMetal, "tile_metal", 0}, {texture_ids::kTileMetal2, "tile_metal2", 0},
    {texture_ids::kTileMetal3, "tile_metal3", 0}, {texture_ids::kTileMetal4, "tile_metal4", 0},
    {texture_ids::kTileMetal5, "tile_metal5", 0}, {texture_ids::kTileMetal6, "tile_metal6", 0},
    {texture_ids::kTileMetal7, "tile_metal7", 0}, {texture_ids::kTileMetal8, "tile_metal8", 0},
    {texture_ids::kTileMetal9, "tile_metal9", 0}, {texture_ids::kTileMetal10, "tile_metal10", 0},
    {texture_ids::kTileMetal11, "tile_metal11", 0}, {texture_ids::kTileMetal12, "tile_metal12", 0},
    {texture_ids::kTileMetal13, "tile_metal13", 0}, {texture_ids::kTileMetal14, "tile_metal14", 0},
    {texture_ids::kTileMetal15, "tile_metal15", 0}, {texture_ids::kTileRockBlue, "tile_rock_blue", 0},
    {texture_ids::kTileRockBlue2, "tile_rock_blue2", 0}, {texture_ids::kTileRockBlue3, "tile_rock_blue3", 0},
    {texture_ids::kTileRockBlue4, "tile_rock_blue4", 0}, {texture_ids::kTileRockBlue5, "tile_rock_blue5", 0},
    {texture_ids::kTileRockBrick, "tile_rock_brick", 0}, {texture_ids::kTileRockGrey, "tile_rock_grey", 0},
    {texture_ids::kTileRockRed, "tile_rock_red", 0}, {texture_ids::kTileRockRed2, "tile_rock_red2", 0},
    {texture_ids::kTileRockRed3, "tile_rock_red3", 0}, {texture_ids::kTileRockRed4, "tile_rock_red4", 0},
    {texture_ids::kTileRockRed5, "tile_rock_red5", 0}, {texture_ids::kTileRockRed6, "tile_rock_red6", 0},
    {texture_ids::kTileRockRed7, "tile_rock_red7", 0},
    {texture_ids::kTileRockStonework, "tile_rock_stonework", 0}, {texture_ids::kTileSoil, "tile_soil", 0},
};

// Heartbeat plays unpositioned: volume and frequency control, no 3D (0xA0).
const GameResourceEntry kGameSounds[21] = {
    {sound_ids::kDigGun, "digGun", 0}, {sound_ids::kRoll, "roll", 0},
    {sound_ids::kPickupItemSound, "pickupItemSound", 0},
    {sound_ids::kPlayerBlasterFire, "playerBlasterFire", 0},
    {sound_ids::kDroidWeaponFire, "droidWeaponFire", 0}, {sound_ids::kExplosionSound, "explosionSound", 0},
    {sound_ids::kExplosionSound2, "explosionSound2", 0},
    {sound_ids::kExplosionBigSound, "explosionBigSound", 0}, {sound_ids::kJump, "jump", 0},
    {sound_ids::kHeartbeatSound1, "heartbeatSound1", 0xA0}, {sound_ids::kDoor, "door", 0},
    {sound_ids::kRicochet, "ricochet", 0}, {sound_ids::kRocketShot, "rocketShot", 0},
    {sound_ids::kPlayerDie, "playerDie", 0}, {sound_ids::kPlayerHurt, "playerHurt", 0},
    {sound_ids::kPowerup, "powerup", 0}, {sound_ids::kPickupMissileSound, "pickupMissileSound", 0},
    {sound_ids::kJumpBoost, "jumpBoost", 0}, {sound_ids::kStartup, "startup", 0},
    {sound_ids::kOverheat, "overheat", 0}, {sound_ids::kBlasterCharge, "blasterCharge", 0},
};

// Each row's own id, not its position in kGameSounds, decides where a sound lands, so rows can be
// reordered without changing what an object plays. The flags go along with the id: the heartbeat
// row passes 0xA0, the other twenty pass 0.
void GameControl::LoadSounds() {
  // Without a sound object the method leaves quietly. The level reset and the countdown's
  // explosions test the same pointer, so a run goes on in silence.
  if (!g_sound) return;
  // Device set-up can come round again with the ids still filled from the last time. Emptying them
  // first lets the loop register ids 1 to 21 on a clean table, at the price that no game sound is
  // available until its row has been loaded again.
  g_sound->ReleaseSounds();
  // A missing sound is reported by the loader; its id stays silent.
  for (const GameResourceEntry& e : kGameSounds) g_sound->LoadSound(e.id, e.flags, e.name);
}

// Same pattern as LoadSounds: release, then walk the whole table. A row hands over its file stem
// and id; its flags are not passed on, so a value put in that column of kGameTextures changes
// nothing here.
void GameControl::LoadTextures() {
  // Has to come before the release below, which already goes through the pointer.
  if (!g_render) return;  // no device
  // The release must stay ahead of the loop: placed after it, it would drop the textures just
  // loaded. It also means that a repeated device set-up starts from the table again instead of
  // adding to the earlier set.
  g_render->ReleaseTextures();
  // A missing texture is reported by the loader; its id draws untextured.
  for (const GameResourceEntry& e : kGameTextures) g_render->LoadTexture(e.name, e.id);
}

// Builds the game's part of the bindings from a table of action and code pairs. Nothing is cleared
// beforehand, unlike in the two loaders, so the method relies on running once: a second run would
// add the same pairs again.
void GameControl::SetupBindings() {
  // Stands before the input check, so the engine's own set-up runs whether or not an input object
  // exists.
  GameControlBase::SetupBindings();
  // With no input object the game adds nothing. ActionHeld and ActionWasPressed in the run rules
  // then answer false, so no restart, pause or slow motion is triggered by a key.
  if (!g_input) return;
  using namespace platform;
  // One way to trigger an action. Several rows with the same action are alternatives, such as S
  // and the down arrow for 48.
  struct Binding {
    // Index into the input's actions array. The run rules read 15, 57, 59 and 60 through their own
    // constants, so a number changed here must change there as well.
    int action;
    // A virtual key or a gamepad button in one int. Letters must be upper case, because Windows
    // key codes for letters equal the capitals: 's' would be 0x73, which is F4.
    int code;
  };
  // Pad buttons count from zero, so an offset of 4 means the fifth button.
  constexpr int kPadLeftShoulder = GameInputCode_GamepadButton0 + 4;
  constexpr int kPadRightShoulder = GameInputCode_GamepadButton0 + 5;
  // Shared by pause (59) and leaving the title (60). ApplyRunInputs keeps them apart: pause needs
  // the title screen gone and is tested first, so the press that starts play does not also pause
  // it in the same step. In the other order one press would do both.
  constexpr int kPadStart = GameInputCode_GamepadButton0 + 7;
  // The array takes its size from its rows, so a new binding needs just a new row. A code may
  // serve two actions: Space is both jump (51) and leaving the title (60). Whether an action acts
  // while held or once per press is not set here but by its reader: 57 is read as held, while 15,
  // 59 and 60 are read as pressed.
  static constexpr Binding kGameBindings[] = {
      {48, 'S'},         {48, VK_DOWN},                                     // brake
      {49, 'D'},         {49, VK_RIGHT},                                    // drive forward
      {50, 'A'},         {50, VK_LEFT},                                     // drive back
      {51, VK_SPACE},    {51, VK_UP},          {51, 'W'},                   // jump
      {53, VK_LBUTTON},                                                     // blaster
      {54, VK_RBUTTON},  {54, kPadLeftShoulder},                            // missile
      {55, VK_MBUTTON},  {55, kPadRightShoulder}, {55, VK_CONTROL},         // mining laser
      {59, VK_ESCAPE},   {59, kPadStart},      {59, VK_TAB},                // pause toggle
      {60, VK_SPACE},    {60, kPadStart},                                   // leave the title screen
      {57, 'O'},                                                            // slow motion (held)
      {15, 'R'},                                                            // restart the level
  };
  // One call per row, so an action with three codes, such as 51, is passed three times with a
  // different code each time.
  for (const Binding& b : kGameBindings) g_input->AddBinding(b.action, b.code);
}
