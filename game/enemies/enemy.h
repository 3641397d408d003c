// GameEnemy: the base of every hostile object. It gives each kind the same
// frame: team 1, 30 health, an owned weapon fired through a delayed trigger,
// an optional line-of-sight ray toward the player, the damage rule (damage
// counts only near the screen; invulnerable enemies ricochet), the standard
// death, the large death of the mini-bosses and the boss, and the filter
// that lets an enemy touch only the sensor shapes of the player's car.
// Kinds build their bodies on top and end their own Update with the base's.
//
// Also here: the shot effects several kinds share, the two debugging console
// variables, the one ricochet limiter all enemies share, and the small
// helpers every kind uses (player, live handles, the window test, sounds).
#pragma once

#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/game_timer.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/terrain/placed_objects.h"
#include "game/actors/actor.h"

class GamePlayer;

// "enemyDebug": enemies draw their rays and targets as debug lines.
extern bool g_enemyDebug;
// "destroyAllEnemies": every enemy removes itself in its next update.
extern bool g_destroyAllEnemies;

// Shot effects shared by the flying enemy, the turret and the horizontal
// bouncer; filled at static initialisation.
extern ParticleSystemDef g_enemyShotHitEffect;
extern ParticleSystemDef g_enemyShotTrailYellow;
extern ParticleSystemDef g_enemyShotTrailRed;

class GameEnemy : public GameActor {
 public:
  static constexpr float kDefaultHealth = 30.0f;
  // Damage counts only while this circle around the enemy touches the
  // camera's gameplay window.
  static constexpr float kDamageWindowRadius = 50.0f;

  // From a placed-object record: enemy team, 30 health.
  explicit GameEnemy(const GameObjectStub& stub);

  // ---- overrides, in slot order ----
  // Standard death: big explosion sound, debris, smoke and fire, maybe a
  // pickup, a flash while lights are on; the record stays (it comes back).
  void Kill() override;
  // The damage rule (see the .cpp); the attacker is not used.
  void ApplyDamage(float amount, GameObject* attacker, int damageType) override;
  // "destroyAllEnemies", the delayed trigger, the line-of-sight ray.
  void Update() override;
  // Same team: never; solidToPlayer or anything not the player's: always;
  // the player's projectiles: always; the player's own shapes: only sensors.
  bool ShouldCollide(GameObject* other, const PhysicsShape* ownShape,
                     const PhysicsShape* otherShape) override;
  void CollisionAdd(GameObject*, const ContactPoint&, PhysicsShape*, PhysicsShape*) override {}
  void CollisionPersist(GameObject*, const ContactPoint&, PhysicsShape*, PhysicsShape*) override {}
  void CollisionResult(GameObject*, const ContactResult&, PhysicsShape*, PhysicsShape*) override {}
  // ---- appended ----
  virtual bool IsVulnerable() const { return vulnerable; }

  // The death of mini-bosses and the boss: "playerDie", a large burst,
  // lasting smoke and fire, pickupCount pickups within pickupRadius, a flash,
  // and the record removed for good.
  void LargeDeath(int pickupCount, float pickupRadius, float fireLifetime, float lightOverbright,
                  float lightSeconds);
  // Every kind's Update starts here: with "destroyAllEnemies" on the enemy
  // is destroyed quietly (true: stop updating).
  bool DestroyIfAllEnemiesGo();

  Color color{1, 1, 1, 1};
  float shotDelay = 1.5f;   // seconds from the decision to shoot to the trigger pull
  GameTimer shotTimer;      // running while a shot is pending
  bool checkLineOfSight = false;
  bool canSeePlayer = false;
  bool vulnerable = true;
  float contactDamage = 5.0f;  // energy the player loses per touch; picks the drop
  float knockBack = 1500.0f;   // acceleration given to the player per touch
  bool solidToPlayer = false;

 protected:
  // LargeDeath's two halves, for the boss, which adds its own steps between
  // them: the effects, then the removal and destruction.
  void LargeDeathEffects(int pickupCount, float pickupRadius, float fireLifetime, float lightOverbright,
                         float lightSeconds);
  // The end of LargeDeath: the record removed, emitters left behind, Destroy.
  void FinishLargeDeath();
};

// ---- helpers shared by every kind ----
namespace enemy {

// The player, or null before the first reset and in tests.
GamePlayer* Player();
// The object of the handle when it exists and is not destroyed, else null.
GameObject* LiveObject(int handle);
// Whether a circle touches the camera's gameplay window; true without a camera.
bool InGameplayWindow(const Vector2& position, float radius);
// Whether the title screen is showing (false without a game control).
bool IsTitleScreen();
// Plays a sound at the object when there is a sound manager.
void PlaySound(const GameObject* at, GameSoundId id, float randomness);
// The eye colour of several kinds: Lerp((p, p, 0, 1), (1, 1, 1, p), ratio)
// with p = (cos(phase) + 1) / 2.
Color EyeColor(float phase, float ratio);
// The standard drop: kind 0, 8 (contactDamage >= 10) or 1, or -1 for none.
// Takes one draw for the chance, one more when missiles and energy both
// lack; at contactDamage >= 20 the chance draw is taken but ignored.
int StandardDropKind(float contactDamage);
// The kind of one large-death pickup: 0, 8 or 1 (two draws when missiles lack).
int LargeDeathPickupKind();

// The nearest other root object that `match` accepts, scanned at most once a
// second: in between, the object of the cached handle while it lives. Ties
// go to the later object; null when there is none.
GameObject* FindNearest(const GameObject* self, int& searchTime, int& handle,
                        bool (*match)(const GameObject*));

// A free emitter of the standard death's smoke at a transform.
void SmokePuff(const XForm2& at);

// A solid circle shape of the radius and density, with the default friction
// and restitution unless given.
ShapeDef CircleShape(float radius, float density, float friction = g_defaultFriction,
                     float restitution = g_defaultRestitution);

// The one ricochet limiter every enemy shares: true when a ricochet may play
// now (the first always may), and then remembers now.
bool TryRicochet();
// Forgets the last ricochet (tests).
void ResetRicochetLimiter();

}  // namespace enemy
