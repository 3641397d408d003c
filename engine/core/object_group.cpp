#include "engine/core/object_group.h"

#include <algorithm>
#include <string>

#include "engine/core/console_variable.h"
#include "engine/core/game_object.h"
#include "engine/core/render_hooks.h"

GameObjectGroup g_objectGroup;

namespace {

bool IsIdle(const GameObject* object) {
  return object->HasFlag(GameObjectFlag_Destroyed) || object->HasFlag(GameObjectFlag_New);
}

// The render core's current pass: 0 colour, 1 emissive, 2 first shadow map,
// 3 second shadow map, 4 vision.
int CurrentRenderPass() { return GetRenderHooks().GetRenderPass(); }

// Lines, then triangles; additive primitives go out in a second round.
void FlushRenderBatches() { GetRenderHooks().FlushBatches(); }

}  // namespace

GameObjectGroup::GameObjectGroup() = default;

GameObjectGroup::~GameObjectGroup() { DeleteAll(); }

std::vector<GameObject*> GameObjectGroup::Snapshot() const {
  // Walks iterate a copy: objects created during a walk may rehash the map.
  std::vector<GameObject*> objects;
  objects.reserve(handleMap.size());
  for (const auto& [handle, object] : handleMap) objects.push_back(object);
  return objects;
}

std::vector<GameObject*> GameObjectGroup::GetObjects() const { return Snapshot(); }

void GameObjectGroup::Update() {
  for (GameObject* object : Snapshot()) {
    if (!IsIdle(object)) object->Update();
  }
}

void GameObjectGroup::UpdateLight() {
  for (GameObject* object : Snapshot()) {
    if (!IsIdle(object)) object->UpdateLight();
  }
}

void GameObjectGroup::SaveLastTransforms() {
  for (GameObject* object : Snapshot()) object->SetXFormLast(object->GetXFormWorld());
}

void GameObjectGroup::UpdateTransforms() {
  for (GameObject* object : Snapshot()) {
    if (!object->GetParent()) object->UpdateTransforms();
  }
}

void GameObjectGroup::FlushBatches() {
  if (flushFunction) {
    flushFunction();
  } else {
    FlushRenderBatches();
  }
}

void GameObjectGroup::Render() {
  void (GameObject::*draw)() = &GameObject::Render;
  switch (CurrentRenderPass()) {
    case 2:
      draw = &GameObject::RenderPass2;
      break;
    case 3:
      draw = &GameObject::RenderPass3;
      break;
    case 4:
      draw = &GameObject::RenderPass4;
      break;
    default:
      break;
  }
  DrawByRenderGroup(draw);
}

void GameObjectGroup::RenderPost() { DrawByRenderGroup(&GameObject::RenderPost); }

void GameObjectGroup::DrawByRenderGroup(void (GameObject::*draw)()) {
  int group = renderList.empty() ? 0 : renderList.front()->GetRenderGroup();
  for (GameObject* object : renderList) {
    if (object->GetRenderGroup() != group) {
      FlushBatches();
      group = object->GetRenderGroup();
    }
    (object->*draw)();
  }
  FlushBatches();
}

void GameObjectGroup::Add(GameObject* object) {
  if (!object) return;
  const auto [it, inserted] = handleMap.emplace(object->GetHandle(), object);
  if (inserted) return;
  // The older object keeps the handle. The newcomer would otherwise never be
  // updated, drawn or deleted, its body an invisible collider: delete it at
  // the next purge instead.
  object->Destroy();
  rejected.push_back(object);
  ConsoleVariableTable::GetInstance().Log(
      kConsoleErrorColor, "Handle " + std::to_string(object->GetHandle()) + " already in use");
}

GameObject* GameObjectGroup::GetObjectFromHandle(int handle) const {
  auto it = handleMap.find(handle);
  return it == handleMap.end() ? nullptr : it->second;
}

void GameObjectGroup::BuildRenderList() {
  renderList.clear();
  for (const auto& [handle, object] : handleMap) {
    if (object->HasFlag(GameObjectFlag_Visible)) renderList.push_back(object);
  }
  std::stable_sort(renderList.begin(), renderList.end(), [](const GameObject* a, const GameObject* b) {
    return a->GetRenderGroup() < b->GetRenderGroup();
  });
}

void GameObjectGroup::DeleteDestroyed() {
  renderList.clear();
  // Collect and unmap first, then delete: a destructor that looks up another
  // dying object gets null, and one that creates an object cannot disturb the loop.
  std::vector<GameObject*> dying;
  dying.swap(rejected);
  for (auto it = handleMap.begin(); it != handleMap.end();) {
    GameObject* object = it->second;
    object->SetFlag(GameObjectFlag_New, false);
    if (object->HasFlag(GameObjectFlag_Destroyed)) {
      dying.push_back(object);
      it = handleMap.erase(it);
    } else {
      ++it;
    }
  }
  for (GameObject* object : dying) Unlink(object);
  for (GameObject* object : dying) delete object;
}

void GameObjectGroup::Unlink(GameObject* object) {
  // Normally Destroy has done this already; an object flagged some other way
  // (a rejected newcomer given children by its constructor) must not leave
  // dangling links behind.
  if (GameObject* parent = object->GetParent()) parent->RemoveChild(object);
  const std::vector<GameObject*> children = object->GetChildren();
  for (GameObject* child : children) {
    object->RemoveChild(child);
    child->Destroy();
  }
}

void GameObjectGroup::DestroyLevelObjects() {
  for (GameObject* object : Snapshot()) {
    if (object->ShouldDestroyOnReset()) object->Destroy();
  }
  DeleteDestroyed();
}

void GameObjectGroup::DeleteAll() {
  DestroyLevelObjects();
  // Survivors of a reset may still reference each other: unmap all first.
  std::vector<GameObject*> survivors = Snapshot();
  handleMap.clear();
  renderList.clear();
  std::vector<GameObject*> late;
  late.swap(rejected);
  for (GameObject* object : survivors) delete object;
  for (GameObject* object : late) delete object;
}
