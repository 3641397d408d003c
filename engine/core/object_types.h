#pragma once
// Object type registry: one ObjectTypeInfo per class that can be placed in
// the world, indexed by its type id (the value stored in world files). Each
// class registers its record by constructing it at namespace scope.
#include <array>

#include "engine/core/tarvik_math.h"

class GameObject;
struct GameObjectStub;

struct ObjectTypeInfo {
  using CreateFunction = GameObject* (*)(const GameObjectStub& stub);
  using RenderStubFunction = void (*)(const GameObjectStub& stub, float alpha);
  using TextFunction = const char* (*)();

  // Not registered anywhere (the fallback record, test fakes).
  struct NoRegister {};

  const char* className = "Invalid Type";  // UTF-8
  int typeId = 0;
  int editorTexture = 0;  // texture id of the editor icon, 0 for none
  Color editorColor{1.0f, 1.0f, 1.0f, 1.0f};
  CreateFunction create = nullptr;
  RenderStubFunction renderStub = nullptr;
  TextFunction getAttributeHelp = nullptr;
  TextFunction getDescription = nullptr;

  // Registers this record in the global registry; missing callbacks get the
  // defaults ("N/A", "Unknown object type.", the icon preview).
  ObjectTypeInfo(const char* className, int typeId, int editorTexture, const Color& editorColor,
                 CreateFunction create, RenderStubFunction renderStub = nullptr,
                 TextFunction getAttributeHelp = nullptr, TextFunction getDescription = nullptr);
  // The same fields without registering.
  constexpr ObjectTypeInfo(NoRegister, const char* className_, int typeId_, int editorTexture_,
                           const Color& editorColor_, CreateFunction create_,
                           RenderStubFunction renderStub_, TextFunction help_,
                           TextFunction description_)
      : className(className_), typeId(typeId_), editorTexture(editorTexture_),
        editorColor(editorColor_), create(create_), renderStub(renderStub_),
        getAttributeHelp(help_), getDescription(description_) {}

  ObjectTypeInfo(const ObjectTypeInfo&) = delete;
  ObjectTypeInfo& operator=(const ObjectTypeInfo&) = delete;

  // Calls the factory; null when there is none.
  GameObject* Create(const GameObjectStub& stub) const { return create ? create(stub) : nullptr; }
};

// Default callbacks of types that do not supply their own.
const char* DefaultObjectAttributeHelp();   // "N/A"
const char* DefaultObjectDescription();     // "Unknown object type."
// The editor icon preview: forwards to the drawer the renderer's owner
// installs (nothing without one).
void DefaultRenderStub(const GameObjectStub& stub, float alpha);
// Installs the default preview's drawer; null removes it.
void SetDefaultStubDrawer(ObjectTypeInfo::RenderStubFunction drawer);

class ObjectTypeRegistry {
 public:
  static constexpr int kTableSize = 256;

  constexpr ObjectTypeRegistry() = default;
  // A registry that answers the placeholder records (names, icons, colours,
  // no factory) for ids nobody has registered yet.
  constexpr explicit ObjectTypeRegistry(const ObjectTypeInfo* placeholders_, int count)
      : placeholders(placeholders_), placeholderCount(count) {}

  // Stores the record at its id after filling missing callbacks. Ids outside
  // 0..255 are refused (false); a second record for the same id asserts in
  // debug builds and is refused.
  bool Register(ObjectTypeInfo& info);
  // The record of the id, or the "Invalid Type" record (never null).
  const ObjectTypeInfo& Lookup(int typeId) const;
  // The highest id registered by a class.
  int GetHighestTypeId() const { return highestTypeId; }
  // The highest id the editor lists (registered or placeholder).
  int GetListedHighestTypeId() const;
  bool IsRegistered(int typeId) const;

  // The registry the classes fill at static initialisation.
  static ObjectTypeRegistry& Global();
  // The "Invalid Type" record (id 0, creates nothing).
  static const ObjectTypeInfo& InvalidType();

 private:
  std::array<const ObjectTypeInfo*, kTableSize> table{};
  int highestTypeId = 0;
  const ObjectTypeInfo* placeholders = nullptr;  // indexed by id
  int placeholderCount = 0;
};

// Number of type ids the game defines (1..37).
inline constexpr int kGameObjectTypeCount = 37;
