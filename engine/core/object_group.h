#pragma once
// GameObjectGroup: the one container of all live world objects. It maps
// handles to objects, drives their per-step updates and per-pass rendering,
// keeps the render list sorted by render group, and deletes destroyed objects
// only at the start of the next fixed step (DeleteDestroyed).
#include <unordered_map>
#include <vector>

class GameObject;

class GameObjectGroup {
 public:
  GameObjectGroup();
  // Deletes every remaining object (DeleteAll).
  ~GameObjectGroup();

  GameObjectGroup(const GameObjectGroup&) = delete;
  GameObjectGroup& operator=(const GameObjectGroup&) = delete;

  // ---- virtual operations, in slot order ----
  // GameObject::Update of every object neither destroyed nor new.
  virtual void Update();
  // GameObject::UpdateLight of every object neither destroyed nor new.
  virtual void UpdateLight();
  // Every object's last transform := its world transform.
  virtual void SaveLastTransforms();
  // Renders the render list for the render core's current pass, flushing the
  // coloured batches at every change of render group and at the end.
  virtual void Render();
  // GameObject::RenderPost of every render-list object, flushed the same way.
  virtual void RenderPost();
  // GameObject::UpdateTransforms of every object without a parent.
  virtual void UpdateTransforms();

  // ---- non-virtual operations ----
  // Inserts the object under its handle. When the handle is taken the older
  // object keeps it; the newcomer is marked destroyed and deleted by the next
  // purge (a red message names the handle).
  void Add(GameObject* object);
  // The object with this handle (possibly destroyed but not yet deleted), or null.
  GameObject* GetObjectFromHandle(int handle) const;
  // Every visible object, stable-sorted by render group ascending.
  void BuildRenderList();
  // The purge: empties the render list, clears every new flag, removes and
  // deletes every destroyed object.
  void DeleteDestroyed();
  // Destroys every object that answers ShouldDestroyOnReset, then purges.
  void DestroyLevelObjects();
  // DestroyLevelObjects, then deletes the survivors too.
  void DeleteAll();

  const std::vector<GameObject*>& GetRenderList() const { return renderList; }
  std::size_t GetObjectCount() const { return handleMap.size(); }
  // Every object of the map, in the map's (unspecified) order.
  std::vector<GameObject*> GetObjects() const;

  // How the group flushes the render core's coloured batches between render
  // groups. Tests replace it to count flushes; the default flushes the
  // render core's line and triangle batches.
  using FlushFunction = void (*)();
  void SetFlushFunction(FlushFunction flush) { flushFunction = flush; }

 private:
  std::vector<GameObject*> Snapshot() const;
  void FlushBatches();
  // Calls draw on every render-list object, flushing the batches whenever the
  // render group changes and once at the end.
  void DrawByRenderGroup(void (GameObject::*draw)());
  static void Unlink(GameObject* object);

  std::unordered_map<int, GameObject*> handleMap;
  std::vector<GameObject*> renderList;
  // Newcomers whose handle was taken, deleted at the next purge.
  std::vector<GameObject*> rejected;
  FlushFunction flushFunction = nullptr;
};

// The one object group, alive from static initialisation until exit.
extern GameObjectGroup g_objectGroup;
