// RollingEnemy (placed-object type 4): a ball that clings to any surface,
// found with a fan of nine short rays, and rolls along it. Some kinds charge
// and leap at the player, some carry a shell or armour plates, and kinds 4
// and 6 are mini-bosses that roam near home and launch smaller rollers.
//
// Record: attribute text the kind 0..9 (any other number acts as kind 0 and
// keeps its value); position; angle (the surface normal is angle + pi/2),
// wrapped into [-pi, pi) so that a huge angle does not freeze the body.
#pragma once

#include <vector>

#include "game/enemies/enemy.h"

class RollingEnemy : public GameEnemy {
 public:
  static GameObject* Create(const GameObjectStub& stub);
  explicit RollingEnemy(const GameObjectStub& stub);

  // ---- overrides, in slot order ----
  // Kinds 4 and 6: the large death; the rest: the standard one.
  void Kill() override;
  // Shell, plates, then the base rule.
  void ApplyDamage(float amount, GameObject* attacker, int damageType) override;
  void Update() override;
  void Render() override;
  // A solid world contact counts as a found surface.
  void CollisionPersist(GameObject* other, const ContactPoint& contactPoint, PhysicsShape* ownShape,
                        PhysicsShape* otherShape) override;
  [[no_unique_address]] HandlesContacts handles{this, ContactEvent_Persist};

  // Kinds 4 and 6: regeneration, the home run, aim and launches.
  void UpdateMiniBoss();
  bool IsMiniBoss() const { return kind == 4 || kind == 6; }

  float rollDirection = 1.0f;
  float radius = 0.0f;
  GameParticleEmitter* trailEmitter = nullptr;
  int jumpStart = GameTimer::NOT_SET;
  float jumpAngle = 0.0f;
  bool canJump = false;
  bool hasShell = false;
  bool hasPlates = false;
  int kind = 0;
  Vector2 home;
  float eyePhase = 0.0f;
  std::vector<int> spawnedHandles;
  Vector2 surfaceNormal;
  bool firstContact = true;
  int surfaceContactTime = GameTimer::NOT_SET;
  int surfaceHandle = 0;

 private:
  // Update's steps, in order (the roller's random draws follow this order).
  // The fan of rays finds the surface; the normal is smoothed over contacts.
  void ProbeSurface(const Vector2& pos, float ownAngle);
  // Off the surface too long, or flung fast before a leap: fall freely with
  // the trail on (true: the step ends here).
  bool LetGoIfAirborne(float speed, float charge);
  // Kinds that leap aim at the player and may start the charge.
  void AimLeap(const Vector2& pos, float charge);
  // The jump sound, then thrust while the leap lasts, then its end
  // (true: the step ends here).
  bool StepLeap(const Vector2& pos, const Vector2& up, GameObject* surface, float mass);
  // Press against the surface and turn; roll along it unless charging.
  void ClingAndRoll(const Vector2& pos, float ownAngle, const Vector2& up, GameObject* surface, float mass);
  // Shell and plates break with the same sound, debris and smoke.
  void BreakArmour();
};
