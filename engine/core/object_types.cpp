/*
 * Keeps a table of type records by id and answers lookups in order of preference: registered
 * record, then placeholder, then the invalid record. A record constructed with the public
 * constructor enters the global registry by itself, for namespace-scope records during static
 * initialisation. The registry, placeholders and invalid record are therefore constinit: they are
 * ready before any such constructor runs, whatever the order of the source files. Stubs find their
 * record through the same lookup, using their type number.
 */
#include "engine/core/object_types.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "engine/core/game_object_stub.h"

const char* DefaultObjectAttributeHelp() { return "N/A"; }
const char* DefaultObjectDescription() { return "Unknown object type."; }

// The icon preview needs the render core, a floor above this one: the
// editor installs the drawer.
namespace {
ObjectTypeInfo::RenderStubFunction s_defaultStubDrawer = nullptr;
}

void DefaultRenderStub(const GameObjectStub& stub, float alpha) {
  if (s_defaultStubDrawer) s_defaultStubDrawer(stub, alpha);
}

void SetDefaultStubDrawer(ObjectTypeInfo::RenderStubFunction drawer) { s_defaultStubDrawer = drawer; }

namespace {

constexpr Color kW{1, 1, 1, 1};
constexpr Color kPurple{0.7f, 0, 1, 1};

struct P {
  // Placeholder of a type whose class has not registered: what the editor
  // shows of it, and no factory.
  static constexpr ObjectTypeInfo Make(const char* name, int id, int texture, const Color& c) {
    // The NoRegister tag picks the constexpr constructor. A placeholder that registered would
    // occupy its id's slot, and the real class would then be refused as a duplicate.
    return ObjectTypeInfo(ObjectTypeInfo::NoRegister{}, name, id, texture, c, nullptr,
                          DefaultRenderStub, DefaultObjectAttributeHelp, DefaultObjectDescription);
  }
};

constinit const ObjectTypeInfo kInvalidType = P::Make("Invalid Type", 0, 0, kW);

// Position must equal id, since Lookup indexes this array directly. The row for id 0 is there to
// keep the others aligned, which is why the size is 37 + 1 = 38.
constinit const ObjectTypeInfo kPlaceholders[kGameObjectTypeCount + 1] = {
    P::Make("Invalid Type", 0, 0, kW),
    P::Make("GameCrate", 1, 53, kW),
    P::Make("FlyingEnemy", 2, 39, kW),
    P::Make("GameStatue", 3, 45, kW),
    P::Make("RollingEnemy", 4, 15, kW),
    P::Make("ItemPickup", 5, 47, kW),
    P::Make("GameDoor", 6, 0, {0, 0, 1, 1}),
    P::Make("TestObject", 7, 2, kPurple),
    P::Make("GameSeekerSpawner", 8, 33, kW),
    P::Make("GameSeeker", 9, 34, kW),
    P::Make("SmallPickup", 10, 1, kPurple),
    P::Make("GameTurret", 11, 29, kW),
    P::Make("DroppingEnemy", 12, 58, kW),
    P::Make("PlantMaker", 13, 4, {1, 0, 0, 0.2f}),
    P::Make("SpeedBooster", 14, 4, {1, 1, 0, 1}),
    P::Make("GamePlayer", 15, 4, {0, 1, 0, 1}),
    P::Make("GameHorizontalBouncer", 16, 35, kW),
    P::Make("Metroid", 17, 43, kW),
    P::Make("GameBackground", 18, 0, {0, 0, 0, 1}),
    P::Make("FloatingEnemy", 19, 61, kW),
    P::Make("SavePoint", 20, 4, kPurple),
    P::Make("GameBalanceBlock", 21, 55, kW),
    P::Make("PickupSpawner", 22, 1, {0.7f, 0, 1, 0.5f}),
    P::Make("GameBouncer", 23, 4, {0, 0, 1, 1}),
    P::Make("JumpingEnemy", 24, 62, kW),
    P::Make("BossEnemy", 25, 66, kW),
    P::Make("GameFakeLight", 26, 3, {1, 1, 0, 0.3f}),
    P::Make("GameHiddenArea", 27, 2, {1, 0.5f, 0, 1}),
    P::Make("GameCircleWall", 28, 2, {0.5f, 0.5f, 0.5f, 0.5f}),
    P::Make("GameDoorSwitch", 29, 2, {1, 0, 0, 1}),
    P::Make("GameWinTrigger", 30, 0, {0, 1, 0, 0.2f}),
    P::Make("GameLavaEffect", 31, 1, {1, 0, 0, 0.2f}),
    P::Make("GamEnemySpawner", 32, 4, kPurple),
    P::Make("GameHelpBlock", 33, 27, {0, 1, 0, 1}),
    P::Make("GameLight", 34, 4, {1, 1, 1, 0.5f}),
    P::Make("GameSteamEffect", 35, 1, {1, 1, 1, 0.2f}),
    P::Make("RobotEnemy", 36, 4, {0, 0, 0, 1}),
    P::Make("GameTextDecal", 37, 73, kW),
};

constinit ObjectTypeRegistry g_objectTypes(kPlaceholders, kGameObjectTypeCount + 1);

}  // namespace

ObjectTypeInfo::ObjectTypeInfo(const char* className_, int typeId_, int editorTexture_,
                               const Color& editorColor_, CreateFunction create_,
                               RenderStubFunction renderStub_, TextFunction help_,
                               TextFunction description_)
    : className(className_), typeId(typeId_), editorTexture(editorTexture_),
      editorColor(editorColor_), create(create_), renderStub(renderStub_),
      getAttributeHelp(help_), getDescription(description_) {
  // The registry keeps this object's address, so the record must live as long as lookups can
  // happen. The result is dropped: a refused record still exists but no lookup returns it.
  ObjectTypeRegistry::Global().Register(*this);
}

bool ObjectTypeRegistry::Register(ObjectTypeInfo& info) {
  if (info.typeId < 0 || info.typeId >= kTableSize) {
    std::fprintf(stderr, "Object type \"%s\": id %d is outside 0..255, not registered.\n",
                 info.className ? info.className : "", info.typeId);
    return false;
  }
  // The first record keeps the id. With asserts compiled out, the newcomer is refused with the
  // message alone.
  if (table[info.typeId] != nullptr) {
    std::fprintf(stderr, "Object type id %d registered twice (\"%s\").\n", info.typeId,
                 info.className ? info.className : "");
    assert(!"duplicate object type id");
    return false;
  }
  // Filling happens after both refusals, so only accepted records change. Users of a registered
  // record can call these three callbacks without a null test; create may stay null.
  if (!info.className) info.className = "Invalid Type";
  if (!info.renderStub) info.renderStub = DefaultRenderStub;
  if (!info.getAttributeHelp) info.getAttributeHelp = DefaultObjectAttributeHelp;
  if (!info.getDescription) info.getDescription = DefaultObjectDescription;
  table[info.typeId] = &info;
  if (info.typeId > highestTypeId) highestTypeId = info.typeId;
  return true;
}

// The range tests come before the indexing, so negative or huge ids from a stub are harmless. With
// only id 40 registered, 40 comes from the table, 12 gives the DroppingEnemy placeholder, and 39
// finds an empty slot, lies past the placeholders and gives the invalid record. Id 0 always gives
// the invalid record.
const ObjectTypeInfo& ObjectTypeRegistry::Lookup(int typeId) const {
  if (typeId >= 1 && typeId <= highestTypeId && table[typeId] != nullptr) return *table[typeId];
  if (typeId >= 1 && typeId < placeholderCount && placeholders[typeId].typeId == typeId)
    return placeholders[typeId];
  return kInvalidType;
}

int ObjectTypeRegistry::GetListedHighestTypeId() const {
  // The count includes row 0, so 38 rows make 37 the highest placeholder id.
  const int placeholderHighest = placeholderCount > 0 ? placeholderCount - 1 : 0;
  return highestTypeId > placeholderHighest ? highestTypeId : placeholderHighest;
}

bool ObjectTypeRegistry::IsRegistered(int typeId) const {
  return typeId >= 0 && typeId < kTableSize && table[typeId] != nullptr;
}

ObjectTypeRegistry& ObjectTypeRegistry::Global() { return g_objectTypes; }
const ObjectTypeInfo& ObjectTypeRegistry::InvalidType() { return kInvalidType; }

const ObjectTypeInfo& GameObjectStub::GetObjectTypeInfo() const {
  return ObjectTypeRegistry::Global().Lookup(type);
}

void GameObjectStub::SetText(const char* value) {
  // Longer text is cut to kTextSize - 1 bytes, leaving room for the terminator; null becomes an
  // empty text.
  const std::size_t n = value ? strnlen(value, kTextSize - 1) : 0;
  if (n) std::memcpy(text, value, n);
  text[n] = '\0';
}
