// The twelve level-object types: names, editor icons and colours equal the
// placeholders the editor listed before, and each factory builds its class;
// the two previews draw in their kind's colour.
#include <gtest/gtest.h>

#include <typeinfo>

#include "game/level/ambience.h"
#include "game/level/door.h"
#include "game/level/plant_maker.h"
#include "game/level/props.h"
#include "tests/level_objects/level_fixture.h"

namespace {

// Looks up twelve object types by id in the global registry, compares their editor data with a
// fixed table and has each factory build an object from a stub record. A second test calls the
// preview drawing of doors and switches and reads the colour from the recorded draw. Ids, names
// and icons are compared exactly, so changing a registration means changing its row here.
class RegistryTest : public LevelObjectsTest {};

// Turns a dynamic_cast into a plain function, so that a table row can hold the class check as a
// pointer. A null object gives false.
template <typename T>
bool Is(GameObject* o) {
  return dynamic_cast<T*>(o) != nullptr;
}

TEST_F(RegistryTest, EveryLevelTypeIsRegisteredAsTheEditorKnewIt) {
  struct Case {
    int id;
    const char* name;
    int icon;
    Color color;
    bool (*isClass)(GameObject*);
  };
  const Case cases[] = {
      {3, "GameStatue", 45, {1, 1, 1, 1}, Is<GameStatue>},
      {6, "GameDoor", 0, {0, 0, 1, 1}, Is<GameDoor>},
      {7, "TestObject", 2, {0.7f, 0, 1, 1}, Is<TestObject>},
      {13, "PlantMaker", 4, {1, 0, 0, 0.2f}, Is<PlantMaker>},
      {18, "GameBackground", 0, {0, 0, 0, 1}, Is<GameBackground>},
      {21, "GameBalanceBlock", 55, {1, 1, 1, 1}, Is<GameBalanceBlock>},
      {26, "GameFakeLight", 3, {1, 1, 0, 0.3f}, Is<GameFakeLight>},
      {27, "GameHiddenArea", 2, {1, 0.5f, 0, 1}, Is<GameHiddenArea>},
      {28, "GameCircleWall", 2, {0.5f, 0.5f, 0.5f, 0.5f}, Is<GameCircleWall>},
      {29, "GameDoorSwitch", 2, {1, 0, 0, 1}, Is<GameDoorSwitch>},
      {31, "GameLavaEffect", 1, {1, 0, 0, 0.2f}, Is<GameLavaEffect>},
      {35, "GameSteamEffect", 1, {1, 1, 1, 0.2f}, Is<GameSteamEffect>},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ObjectTypeInfo& info = ObjectTypeRegistry::Global().Lookup(c.id);
    EXPECT_TRUE(ObjectTypeRegistry::Global().IsRegistered(c.id));
    EXPECT_STREQ(info.className, c.name);
    EXPECT_EQ(info.typeId, c.id);
    EXPECT_EQ(info.editorTexture, c.icon);
    EXPECT_EQ(info.editorColor, c.color);
    EXPECT_STREQ(info.getAttributeHelp(), "N/A");
    EXPECT_STREQ(info.getDescription(), "Unknown object type.");
    // Goes through the registered factory and not a constructor, which ties the id to the class
    // that is really built.
    GameObject* o = info.Create(Stub(c.id, {0, 300}, {10, 10}));
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(c.isClass(o));
    o->Destroy();
    Step();
  }
}

TEST_F(RegistryTest, PreviewsDrawInTheirKindsColour) {
  struct Case {
    const char* name;
    int type;
    const char* text;
    Color color;
  };
  // A door's kind is its first number, a switch's its second. Unreadable door text falls back to
  // the ordinary blue, and a switch for both weapons shares the red of the missile switch.
  const Case cases[] = {
      {"ordinary door", 6, "0", {0, 0, 1, 0.5f}},   {"heavy door", 6, "1", {1, 0, 0, 0.5f}},
      {"switch-only door", 6, "2", {1, 1, 1, 0.5f}}, {"door of unknown kind", 6, "x", {0, 0, 1, 0.5f}},
      {"missile switch", 29, "5 0", {1, 0, 0, 0.5f}}, {"blaster switch", 29, "5 1", {0, 1, 0, 0.5f}},
      {"switch of both", 29, "5 2", {1, 0, 0, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec->ClearRecords();
    const GameObjectStub stub = Stub(c.type, {0, 0}, {4, 6}, c.text);
    // Draws straight from the stub, with no object created. The alpha of 0.5 passed here returns
    // in the expected colours, although both types are registered with alpha 1.
    stub.GetObjectTypeInfo().renderStub(stub, 0.5f);
    ASSERT_EQ(rec->draws.size(), 1u);
    const auto& m = rec->draws[0].state.material.diffuse;
    EXPECT_NEAR(m.r, c.color.r, 1e-5f);
    EXPECT_NEAR(m.g, c.color.g, 1e-5f);
    EXPECT_NEAR(m.b, c.color.b, 1e-5f);
    EXPECT_NEAR(m.a, c.color.a, 1e-5f);
    EXPECT_NEAR(rec->draws[0].state.world.m[1][1], 6.0f, 1e-5f);
  }
}

}  // namespace
