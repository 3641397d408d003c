// Small pickups through the booted game: drawn to the car, collected within
// 7 units once half a second old, gone after 8 s unless drawn, frozen while
// the car is wrecked, never faster than 120 u/s, lit by kind; the pickup
// sounds, their limiter and who may collect.
#include <gtest/gtest.h>

#include <string>

#include "tests/pickups/pickups_fixture.h"
#include "tests/support/fake_audio_backend.h"

namespace {

class SmallPickupTest : public PickupsTest {
 protected:
  SmallPickup* DropAt(const Vector2& offset, int kind = 0) {
    return new SmallPickup(XForm2(CarPosition() + offset, 0), kind);
  }
  // Starts per voice of the sound.
  std::vector<int> VoicePlays(int soundId) const {
    std::vector<int> out;
    const CSound* sound = g_sound->GetSound(soundId);
    if (!sound) return out;
    auto it = audio->sounds.find(sound->backendSound);
    if (it == audio->sounds.end()) return out;
    for (const FakeAudioBackend::Voice& v : it->second.voices) out.push_back(v.plays);
    return out;
  }
  // The frequency factor of the voice that started since `before`; -1 when
  // none did.
  float NewPlayFactor(int soundId, const std::vector<int>& before) const {
    const std::vector<int> now = VoicePlays(soundId);
    const CSound* sound = g_sound->GetSound(soundId);
    for (const CSound::Entry& e : sound->entries) {
      const auto v = static_cast<std::size_t>(e.voice);
      if (v < now.size() && v < before.size() && now[v] > before[v]) return e.frequencyFactor;
    }
    return -1.0f;
  }
};

// A pickup made between steps waits one step (new objects are updated from
// the next step on); each update sees the clock of the step before it, so
// the first update at which it is older than 0.5 s is in step 31 and the
// first at which it is older than 8 s in step 472.
constexpr int kCollectStep = 31;
constexpr int kExpiryStep = 472;

// Dropped 70 units from a standing car: the first push is 250 x 0.125 (a
// velocity change of a/58, less the damping of the same step); it never
// exceeds 120 u/s and is collected on touch, never before it is 0.5 s old.
TEST_F(SmallPickupTest, DrawnToTheCarAndCollected) {
  StartAndSettle();
  g_player->health = 50.0f;
  SmallPickup* p = DropAt(Vector2(70, 0));
  const int h = p->GetHandle();
  Step(2);
  ASSERT_TRUE(IsAlive(h));
  EXPECT_NEAR(p->GetSpeed(), 250.0f * 0.125f / 58.0f, 0.04f);
  EXPECT_LT(p->GetVelocity().x, 0.0f) << "toward the car";
  float top = 0.0f;
  int collectedAt = -1;
  for (int i = 3; i <= 400 && collectedAt < 0; ++i) {
    Step();
    if (!IsAlive(h)) {
      collectedAt = i;
    } else {
      top = std::max(top, p->GetSpeed());
    }
  }
  ASSERT_GT(collectedAt, 0);
  EXPECT_GE(collectedAt, kCollectStep);
  EXPECT_LE(top, 120.0f + 1e-3f);
  EXPECT_FLOAT_EQ(g_player->health, 60.0f);
}

// However fast it is thrown, its next update slows it to 120 u/s.
TEST_F(SmallPickupTest, SpeedCappedAtOneHundredTwenty) {
  StartAndSettle();
  SmallPickup* p = DropAt(Vector2(50, 0));
  Step();
  p->SetVelocity(Vector2(0, 500));
  Step();
  EXPECT_LE(p->GetSpeed(), 120.0f + 1e-3f);
  EXPECT_GT(p->GetSpeed(), 100.0f) << "capped, not stopped";
}

// At the car from the start: collected exactly when it turns 0.5 s old.
TEST_F(SmallPickupTest, CollectedNotBeforeHalfASecond) {
  StartAndSettle();
  g_player->health = 50.0f;
  const int h = DropAt(Vector2(0, 0))->GetHandle();
  Step(kCollectStep - 1);
  EXPECT_TRUE(IsAlive(h));
  EXPECT_FLOAT_EQ(g_player->health, 50.0f);
  Step();
  EXPECT_FALSE(IsAlive(h));
  EXPECT_FLOAT_EQ(g_player->health, 60.0f);
}

// A missile pickup on a full rack is still collected: it goes, the rack
// stays full and no higher, and the missile sound plays.
TEST_F(SmallPickupTest, MissilePickupOnAFullRackIsStillCollected) {
  StartAndSettle();
  g_player->maxMissiles = 5;
  g_player->missiles = 5;
  const int sounds = PlayCount(sound_ids::kPickupMissileSound);
  const int h = DropAt(Vector2(0, 0), 1)->GetHandle();
  Step(kCollectStep);
  EXPECT_FALSE(IsAlive(h));
  EXPECT_EQ(g_player->missiles, 5);
  EXPECT_EQ(PlayCount(sound_ids::kPickupMissileSound) - sounds, 1);
}

// Far from the car it dies after 8 s; one held within 80 units never does.
TEST_F(SmallPickupTest, ExpiresUnlessDrawn) {
  StartAndSettle();
  SmallPickup* held = DropAt(Vector2(60, 0));
  const int loneHandle = DropAt(Vector2(0, 300))->GetHandle();
  const int heldHandle = held->GetHandle();
  for (int i = 1; i <= 600; ++i) {
    held->SetPhysicsPosition(CarPosition() + Vector2(60, 0));
    held->SetVelocity(Vector2());
    Step();
    if (i == kExpiryStep - 1) {
      EXPECT_TRUE(IsAlive(loneHandle));
    }
    if (i == kExpiryStep) {
      EXPECT_FALSE(IsAlive(loneHandle));
    }
  }
  EXPECT_TRUE(IsAlive(heldHandle));
}

// While the car is wrecked a pickup within reach neither moves nor expires
// (the level reset comes 5 s after the death, so the pickup is aged first).
TEST_F(SmallPickupTest, FrozenWhileTheCarIsWrecked) {
  StartAndSettle();
  SmallPickup* p = DropAt(Vector2(0, 300));
  const int h = p->GetHandle();
  Step(kExpiryStep - 100);
  ASSERT_TRUE(IsAlive(h));
  g_player->ApplyDamage(100000.0f, nullptr, 0);
  ASSERT_LE(g_player->health, 0.0f);
  p->SetPhysicsPosition(g_player->GetPosWorld() + Vector2(40, 0));
  p->SetVelocity(Vector2());
  Step();
  const Vector2 at = p->GetPosWorld();
  Step(200);
  ASSERT_TRUE(IsAlive(h));
  EXPECT_NEAR(p->GetPosWorld().x, at.x, 1e-3f);
  EXPECT_NEAR(p->GetPosWorld().y, at.y, 1e-3f);
}

// Each kind carries one light: small energy 8 units, big energy 15, missiles 8.
TEST_F(SmallPickupTest, LightRadiusByKind) {
  StartAndSettle();
  struct Case {
    const char* name;
    int kind;
    float radius;
  };
  const Case cases[] = {{"energy +10", 0, 8.0f}, {"energy +20", 8, 15.0f}, {"missiles", 1, 8.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallPickup* p = DropAt(Vector2(0, 300), c.kind);
    std::vector<float> radii;
    for (GameObject* child : p->GetChildren()) {
      if (auto* light = dynamic_cast<GameLight*>(child)) radii.push_back(light->radius);
    }
    ASSERT_EQ(radii.size(), 1u);
    EXPECT_FLOAT_EQ(radii[0], c.radius);
  }
}

// Handed to anything but the player, a pickup stays; a second sound exactly
// 0.2 s after the last is still dropped, one 1 ms later plays.
TEST_F(SmallPickupTest, OnlyThePlayerCollectsAndTheLimiterHoldsForTheWholeInterval) {
  StartAndSettle();
  SmallPickup* ignored = DropAt(Vector2(0, 300));
  ignored->OnPickedUp(g_terrain);
  EXPECT_FALSE(ignored->IsDestroyed());
  EXPECT_EQ(PlayCount(sound_ids::kPickupItemSound), 0);

  saved.Save(GameTimer::gameTime);
  struct Case {
    const char* name;
    int gapMs;
    int plays;
  };
  const Case cases[] = {{"200 ms after a sound: silent", 200, 0}, {"201 ms after a sound: plays", 201, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallPickup::ResetSoundLimiter();
    const int start = GameTimer::gameTime;
    const int first = PlayCount(sound_ids::kPickupItemSound);
    DropAt(Vector2(0, 300))->OnPickedUp(g_player);
    ASSERT_EQ(PlayCount(sound_ids::kPickupItemSound) - first, 1);
    GameTimer::gameTime = start + c.gapMs;
    const int before = PlayCount(sound_ids::kPickupItemSound);
    DropAt(Vector2(0, 300))->OnPickedUp(g_player);
    EXPECT_EQ(PlayCount(sound_ids::kPickupItemSound) - before, c.plays);
    GameTimer::gameTime = start;
  }
}

// Each kind's sound; the first collection of the process plays.
TEST_F(SmallPickupTest, CollectionSoundsByKind) {
  StartAndSettle();
  struct Case {
    std::string name;
    int kind;
    int sound;    // -1: none
    float ratio;  // frequency / native
  };
  const Case cases[] = {
      {"energy +10: pickup sound at 1", 0, sound_ids::kPickupItemSound, 1.0f},
      {"energy +20: pickup sound at 0.8", 8, sound_ids::kPickupItemSound, 0.8f},
      {"missiles: missile sound", 1, sound_ids::kPickupMissileSound, 1.0f},
      {"an upgrade kind plays nothing but is granted", 5, -1, 1.0f},
  };
  const float savedRandomness = g_soundDefaultFrequencyRandomness;
  g_soundDefaultFrequencyRandomness = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallPickup::ResetSoundLimiter();
    const int items = PlayCount(sound_ids::kPickupItemSound);
    const int missiles = PlayCount(sound_ids::kPickupMissileSound);
    const std::vector<int> voices = c.sound >= 0 ? VoicePlays(c.sound) : std::vector<int>();
    const int h = DropAt(Vector2(0, 0), c.kind)->GetHandle();
    Step(kCollectStep);
    ASSERT_FALSE(IsAlive(h));
    EXPECT_EQ(PlayCount(sound_ids::kPickupItemSound) - items, c.sound == sound_ids::kPickupItemSound ? 1 : 0);
    EXPECT_EQ(PlayCount(sound_ids::kPickupMissileSound) - missiles, c.sound == sound_ids::kPickupMissileSound ? 1 : 0);
    if (c.sound >= 0) {
      EXPECT_NEAR(NewPlayFactor(c.sound, voices), c.ratio, 1e-4f);
    }
  }
  g_soundDefaultFrequencyRandomness = savedRandomness;
  EXPECT_TRUE(g_player->hasMiningLaser);
}

// Three in one step make one sound (and three upgrades); a collection 11
// steps (187 ms) after a sound is silent, one 12 steps (204 ms) after plays.
TEST_F(SmallPickupTest, SoundLimiter) {
  StartAndSettle();
  g_player->health = 10.0f;
  const int before = PlayCount(sound_ids::kPickupItemSound);
  for (int i = 0; i < 3; ++i) DropAt(Vector2(0, 0));
  Step(kCollectStep);
  EXPECT_EQ(PlayCount(sound_ids::kPickupItemSound) - before, 1);
  EXPECT_FLOAT_EQ(g_player->health, 40.0f);

  struct Case {
    std::string name;
    int gap;
    int plays;
  };
  const Case cases[] = {{"11 steps after a sound: silent", 11, 0}, {"12 steps after a sound: plays", 12, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Step(30);  // the limiter forgets
    g_player->health = 10.0f;
    const int first = PlayCount(sound_ids::kPickupItemSound);
    const int a = DropAt(Vector2(0, 0))->GetHandle();
    Step(c.gap);
    const int b = DropAt(Vector2(0, 0))->GetHandle();
    Step(kCollectStep - c.gap);
    ASSERT_FALSE(IsAlive(a));
    ASSERT_TRUE(IsAlive(b));
    EXPECT_EQ(PlayCount(sound_ids::kPickupItemSound) - first, 1);
    const int mark = PlayCount(sound_ids::kPickupItemSound);
    Step(c.gap);
    ASSERT_FALSE(IsAlive(b));
    EXPECT_EQ(PlayCount(sound_ids::kPickupItemSound) - mark, c.plays);
  }
}

}  // namespace
