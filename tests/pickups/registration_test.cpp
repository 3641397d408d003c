// The five level types register with the editor's placeholder names, icons
// and colours, and their factories read the attribute text as documented.
#include <gtest/gtest.h>

#include <string>

#include "tests/pickups/pickups_fixture.h"

namespace {

// Runs without the fixture, so the five types must already be in the global registry before a game
// is booted.
TEST(PickupRegistration, RecordsMatchThePlaceholders) {
  struct Case {
    int id;
    std::string name;
    int icon;
    Color color;
  };
  const Case cases[] = {
      {1, "GameCrate", 53, Color(1, 1, 1, 1)},      {5, "ItemPickup", 47, Color(1, 1, 1, 1)},
      {10, "SmallPickup", 1, Color(0.7f, 0, 1, 1)}, {14, "SpeedBooster", 4, Color(1, 1, 0, 1)},
      {22, "PickupSpawner", 1, Color(0.7f, 0, 1, 0.5f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ObjectTypeRegistry& r = ObjectTypeRegistry::Global();
    EXPECT_TRUE(r.IsRegistered(c.id));
    const ObjectTypeInfo& info = r.Lookup(c.id);
    EXPECT_EQ(std::string(info.className), c.name);
    EXPECT_EQ(info.editorTexture, c.icon);
    EXPECT_FLOAT_EQ(info.editorColor.r, c.color.r);
    EXPECT_FLOAT_EQ(info.editorColor.g, c.color.g);
    EXPECT_FLOAT_EQ(info.editorColor.b, c.color.b);
    EXPECT_FLOAT_EQ(info.editorColor.a, c.color.a);
    EXPECT_NE(info.create, nullptr);
  }
}

class PickupFactoryTest : public PickupsTest {};

// Each factory builds its object; the kinds come from the text as "%d"
// reads it, 0 without a number.
TEST_F(PickupFactoryTest, FactoriesReadTheKind) {
  StartAndSettle();
  // 300 units up is beyond the reach of the car, so nothing spawned here is drawn in or collected
  // during the steps below.
  const Vector2 far = CarPosition() + Vector2(0, 300);
  struct Case {
    std::string name;
    const char* text;
    int kind;
  };
  // "%d" skips leading blanks and stops at the first character that is not a digit: "  3 rest"
  // gives 3, while "x" matches nothing and leaves 0.
  const Case cases[] = {{"a number", "8", 8}, {"leading blanks", "  3 rest", 3}, {"empty", "", 0},
                        {"no number", "x", 0}, {"blanks only", "  ", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallPickup* s = Spawn<SmallPickup>(MakeStub(10, far, c.text));
    ItemPickup* i = Spawn<ItemPickup>(MakeStub(5, far, c.text));
    PickupSpawner* p = Spawn<PickupSpawner>(MakeStub(22, far, c.text, Vector2(8, 8)));
    // Spawn only records a failure on a wrong type and still returns null, so the test must stop
    // here before the pointers are used.
    ASSERT_TRUE(s && i && p);
    EXPECT_EQ(s->kind, c.kind);
    EXPECT_EQ(i->kind, c.kind);
    EXPECT_EQ(p->kind, c.kind);
    EXPECT_FALSE(s->HasGravity());
    EXPECT_FALSE(i->HasGravity());
    EXPECT_EQ(i->GetRenderGroup(), -1);
    EXPECT_EQ(p->GetRenderGroup(), 2);
    s->Kill();
    i->Kill();
    p->Kill();
    // The step lets the group drop the killed objects before the next case spawns at the same
    // place.
    Step();
  }
  EXPECT_EQ(ItemPickup::GetIconTexture(0), 2) << "kind 0 draws the circle";
  EXPECT_EQ(ItemPickup::GetIconTexture(9), 2);
  // Indexed by kind - 2, so kind 2 takes 47 and kind 7 takes 51; kinds outside 2 to 7, like 0 and
  // 9 above, fall back to icon 2.
  const int icons[] = {47, 46, 49, 50, 48, 51};
  for (int k = 2; k <= 7; ++k) EXPECT_EQ(ItemPickup::GetIconTexture(k), icons[k - 2]) << k;

  // A record's size may be negative: -40 here and -6 for the crate must come out as 40 and 6.
  SpeedBooster* b = Spawn<SpeedBooster>(MakeStub(14, far, "5", Vector2(-40, 8)));
  EXPECT_FLOAT_EQ(b->size.x, 40.0f);
  EXPECT_EQ(b->GetRenderGroup(), -10);
  GameCrate* crate = Spawn<GameCrate>(MakeStub(1, far, "12", Vector2(5, -6)));
  EXPECT_FLOAT_EQ(crate->size.y, 6.0f);
  EXPECT_FLOAT_EQ(crate->health, 30.0f);
}

}  // namespace
