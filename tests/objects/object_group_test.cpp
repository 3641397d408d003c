/*
 * Exercises g_objectGroup, which owns the game objects, finds them by handle and drives their
 * updates, drawing and deletion. Objects register on construction, but Update passes over them
 * until a DeleteDestroyed call has taken them out of the new state. Destroy and Kill only mark an
 * object; it stays findable until the next purge. Drawing takes two calls, BuildRenderList to
 * collect and sort the visible objects and Render to draw them. The later tests cover parent and
 * child links, transforms and interpolation. The probes' counters and hooks make the group's calls
 * visible.
 */
#include "engine/core/object_group.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/console_variable.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_object.h"
#include "engine/terrain/placed_objects.h"

namespace {

// A plain object that records what the group does with it.
class ProbeObject : public GameObject {
 public:
  explicit ProbeObject(GameObject* parent = nullptr, const XForm2& xf = XForm2())
      : GameObject(xf, parent) {}
  explicit ProbeObject(const GameObjectStub& stub) : GameObject(stub) {}
  // The hook runs while the group is deleting, so a test can look up handles from inside a
  // destructor.
  ~ProbeObject() override {
    ++deletedCount;
    if (onDelete) onDelete();
  }
  void Update() override {
    ++updates;
    if (onUpdate) onUpdate();
  }
  // Counts only calls that arrive through the virtual function, which lets a test tell them from a
  // direct GameObject::Kill.
  void Kill() override {
    ++kills;
    GameObject::Kill();
  }
  void Render() override {
    if (renderLog) renderLog->push_back("draw " + std::to_string(GetRenderGroup()));
  }
  bool ShouldDestroyOnReset() const override { return destroyOnReset; }

  int updates = 0;
  int kills = 0;
  bool destroyOnReset = true;
  std::function<void()> onUpdate;
  std::function<void()> onDelete;
  std::vector<std::string>* renderLog = nullptr;
  // Static because the count has to outlive the probes it counts.
  static int deletedCount;
};
int ProbeObject::deletedCount = 0;

// The mark set in the constructor makes a dying parent detach this child and kill it, where an
// ordinary child is destroyed.
class EmitterObject : public ProbeObject {
 public:
  explicit EmitterObject(GameObject* parent, const XForm2& xf) : ProbeObject(parent, xf) {
    MarkAsParticleEmitter();
  }
};

// RecordFlush takes no arguments, so it finds the test's log through this pointer. The logs are
// locals of the tests, which is why TearDown clears it.
std::vector<std::string>* g_flushLog = nullptr;
void RecordFlush() {
  if (g_flushLog) g_flushLog->push_back("flush");
}

class ObjectGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clear leftovers before zeroing the counter, since deleting a probe raises it.
    g_objectGroup.DeleteAll();
    ProbeObject::deletedCount = 0;
    GameControlBase::frameInterpolation = 1.0f;
  }
  void TearDown() override {
    g_objectGroup.SetFlushFunction(nullptr);
    g_flushLog = nullptr;
    g_objectGroup.DeleteAll();
  }
  // One fixed step as far as the group is concerned.
  void Step() {
    // The purge comes first because it also takes new objects out of the new state. Objects made
    // before a Step are therefore updated in that same Step.
    g_objectGroup.DeleteDestroyed();
    g_objectGroup.Update();
  }
};

TEST_F(ObjectGroupTest, ObjectsCreatedDuringUpdateWaitForTheNextStep) {
  auto* spawner = new ProbeObject();
  std::vector<ProbeObject*> spawned;
  spawner->onUpdate = [&] {
    // The spawner is updated in the second step too. Without this guard it would add another
    // thousand objects.
    if (!spawned.empty()) return;
    // Enough insertions to force the handle map to rehash mid-walk.
    for (int i = 0; i < 1000; ++i) spawned.push_back(new ProbeObject());
  };
  // The spawner already existed, so it is updated here. Its thousand children can be found at once
  // but have to wait for the next purge.
  Step();
  ASSERT_EQ(spawned.size(), 1000u);
  for (ProbeObject* o : spawned) {
    EXPECT_EQ(o->updates, 0);
    EXPECT_EQ(g_objectGroup.GetObjectFromHandle(o->GetHandle()), o);
  }
  Step();
  for (ProbeObject* o : spawned) EXPECT_EQ(o->updates, 1);
  // One update per step: growing the map during the walk made the group neither skip the spawner
  // nor visit it twice.
  EXPECT_EQ(spawner->updates, 2);
}

TEST_F(ObjectGroupTest, KilledObjectsStayFindableUntilTheNextPurge) {
  auto* victim = new ProbeObject();
  auto* killer = new ProbeObject();
  const int handle = victim->GetHandle();
  g_objectGroup.DeleteDestroyed();  // both leave the new state
  killer->onUpdate = [&] {
    if (GameObject* o = g_objectGroup.GetObjectFromHandle(handle)) o->Kill();
  };
  // Update is called without Step, so no purge comes between the kill and the lookup below.
  g_objectGroup.Update();
  GameObject* found = g_objectGroup.GetObjectFromHandle(handle);
  ASSERT_EQ(found, victim);
  EXPECT_TRUE(found->IsDestroyed());
  EXPECT_EQ(ProbeObject::deletedCount, 0);
  g_objectGroup.DeleteDestroyed();
  EXPECT_EQ(g_objectGroup.GetObjectFromHandle(handle), nullptr);
  EXPECT_EQ(ProbeObject::deletedCount, 1);
}

TEST_F(ObjectGroupTest, DestroyedObjectsAreNotUpdated) {
  auto* o = new ProbeObject();
  Step();
  EXPECT_EQ(o->updates, 1);
  o->Destroy();
  // No purge runs here, so the object is still in the group and Update itself has to pass over it.
  g_objectGroup.Update();
  EXPECT_EQ(o->updates, 1);
}

TEST_F(ObjectGroupTest, RenderListIsSortedByGroupWithFlushesBetweenGroups) {
  std::vector<std::string> log;
  g_flushLog = &log;
  g_objectGroup.SetFlushFunction(&RecordFlush);
  // The groups are added out of order and 3 appears twice. A flush follows each run of equal
  // groups, the last one included, so four visible objects give three flushes.
  for (int group : {3, -2, 1, 3}) {
    auto* o = new ProbeObject();
    o->SetRenderGroup(group);
    o->renderLog = &log;
  }
  auto* hidden = new ProbeObject();
  hidden->SetVisible(false);
  hidden->renderLog = &log;

  g_objectGroup.BuildRenderList();
  g_objectGroup.Render();
  const std::vector<std::string> expected = {"draw -2", "flush", "draw 1", "flush",
                                             "draw 3",  "draw 3", "flush"};
  EXPECT_EQ(log, expected);

  // The invisible object is still updated.
  Step();
  EXPECT_EQ(hidden->updates, 1);
}

TEST_F(ObjectGroupTest, EqualRenderGroupsKeepTheMapOrder) {
  // All twenty share the default render group, so matching the map order requires a sort that
  // keeps equal elements in place.
  for (int i = 0; i < 20; ++i) new ProbeObject();
  std::vector<GameObject*> mapOrder = g_objectGroup.GetObjects();
  g_objectGroup.BuildRenderList();
  EXPECT_EQ(g_objectGroup.GetRenderList(), mapOrder);
}

TEST_F(ObjectGroupTest, EmptyRenderListFlushesOnce) {
  std::vector<std::string> log;
  g_flushLog = &log;
  g_objectGroup.SetFlushFunction(&RecordFlush);
  g_objectGroup.BuildRenderList();
  // The closing flush does not depend on anything having been drawn.
  g_objectGroup.Render();
  EXPECT_EQ(log, std::vector<std::string>{"flush"});
}

TEST_F(ObjectGroupTest, DestroyedButVisibleObjectsAreDrawnOnceMore) {
  auto* o = new ProbeObject();
  o->Destroy();
  g_objectGroup.BuildRenderList();
  ASSERT_EQ(g_objectGroup.GetRenderList().size(), 1u);
  // The purge must empty the render list as well, or it would keep a pointer to a deleted object.
  g_objectGroup.DeleteDestroyed();
  EXPECT_TRUE(g_objectGroup.GetRenderList().empty());
}

TEST_F(ObjectGroupTest, LevelResetKeepsOnlyTheSurvivors) {
  auto* keeper = new ProbeObject();
  keeper->destroyOnReset = false;
  auto* goner = new ProbeObject();
  const int gonerHandle = goner->GetHandle();
  // Deletes at once, with no DeleteDestroyed needed. The later DeleteAll ignores
  // ShouldDestroyOnReset and takes the keeper too.
  g_objectGroup.DestroyLevelObjects();
  EXPECT_EQ(g_objectGroup.GetObjectFromHandle(keeper->GetHandle()), keeper);
  EXPECT_EQ(g_objectGroup.GetObjectFromHandle(gonerHandle), nullptr);
  EXPECT_EQ(ProbeObject::deletedCount, 1);
  EXPECT_EQ(g_objectGroup.GetObjectCount(), 1u);

  g_objectGroup.DeleteAll();
  EXPECT_EQ(g_objectGroup.GetObjectCount(), 0u);
  EXPECT_EQ(ProbeObject::deletedCount, 2);
  g_objectGroup.DeleteAll();  // empty: nothing happens
  EXPECT_EQ(ProbeObject::deletedCount, 2);
}

TEST_F(ObjectGroupTest, DuplicateHandleNewcomerIsDeletedAtTheNextPurge) {
  std::vector<ConsoleLogLine> lines;
  // Drops lines queued earlier, so that the single line expected below is this test's own.
  ConsoleVariableTable::GetInstance().TakePendingLines();
  ConsoleVariableTable::GetInstance().SetLogSink(
      [&](const Color& c, const std::string& t) { lines.push_back({t, c}); });
  GameObjectStub stub;
  stub.handle = 36984;
  auto* first = new ProbeObject(stub);
  auto* second = new ProbeObject(stub);
  // The sink refers to the local vector, so it has to be removed before the test returns.
  ConsoleVariableTable::GetInstance().SetLogSink(nullptr);

  EXPECT_EQ(g_objectGroup.GetObjectFromHandle(36984), first);
  EXPECT_TRUE(second->IsDestroyed());
  ASSERT_EQ(lines.size(), 1u) << lines.back().text;
  EXPECT_EQ(lines[0].text, "Handle 36984 already in use");
  EXPECT_EQ(lines[0].color, kConsoleErrorColor);

  // The purge deletes the newcomer before the update. The first object keeps the handle and gets
  // its one update.
  Step();
  EXPECT_EQ(ProbeObject::deletedCount, 1);
  EXPECT_EQ(first->updates, 1);
  EXPECT_EQ(g_objectGroup.GetObjectFromHandle(36984), first);
}

TEST_F(ObjectGroupTest, DestructorLookingUpAnotherDyingObjectGetsNull) {
  auto* a = new ProbeObject();
  auto* b = new ProbeObject();
  const int ha = a->GetHandle();
  const int hb = b->GetHandle();
  // Starting from non-null pointers means a hook that never ran would fail the checks below.
  GameObject* seenByA = a;
  GameObject* seenByB = b;
  a->onDelete = [&] { seenByA = g_objectGroup.GetObjectFromHandle(hb); };
  b->onDelete = [&] { seenByB = g_objectGroup.GetObjectFromHandle(ha); };
  a->Destroy();
  b->Destroy();
  // Whichever object is deleted first must already get null for the other, so both have to be out
  // of the lookup before any destructor runs. Deleting them here also matters because the hooks
  // refer to locals of this test.
  g_objectGroup.DeleteDestroyed();
  EXPECT_EQ(seenByA, nullptr);
  EXPECT_EQ(seenByB, nullptr);
}

TEST_F(ObjectGroupTest, StubHandlesConsumeNoCounterValue) {
  const int before = GameObject::nextHandle;
  GameObjectStub stub;
  stub.x = 3;
  stub.y = 4;
  stub.angle = 0.5f;
  stub.handle = 5000000;
  auto* fromStub = new ProbeObject(stub);
  EXPECT_EQ(fromStub->GetHandle(), 5000000);
  EXPECT_EQ(GameObject::nextHandle, before);
  EXPECT_EQ(fromStub->GetXFormWorld(), XForm2(3, 4, 0.5f));

  // A zero handle in the stub means the object takes the next value from the counter, while a
  // non-zero one is used as it is.
  stub.handle = 0;
  auto* fresh = new ProbeObject(stub);
  EXPECT_EQ(fresh->GetHandle(), before);
  EXPECT_EQ(GameObject::nextHandle, before + 1);
}

// ---- hierarchy ----

TEST_F(ObjectGroupTest, DestroyingAParentDestroysItsChildrenOnce) {
  auto* parent = new ProbeObject();
  auto* child = new ProbeObject(parent);
  auto* grandChild = new ProbeObject(child);
  parent->Destroy();
  // The second call must change nothing. The links were cut in both directions by the first, and
  // the purge below deletes three objects in all.
  parent->Destroy();
  EXPECT_TRUE(child->IsDestroyed());
  EXPECT_TRUE(grandChild->IsDestroyed());
  EXPECT_TRUE(parent->GetChildren().empty());
  EXPECT_EQ(child->GetParent(), nullptr);
  g_objectGroup.DeleteDestroyed();
  EXPECT_EQ(ProbeObject::deletedCount, 3);
}

TEST_F(ObjectGroupTest, DestroyingAChildLeavesTheParentAlive) {
  auto* parent = new ProbeObject();
  auto* child = new ProbeObject(parent);
  child->Destroy();
  // The child leaves its parent's list as soon as it is destroyed, before any purge.
  EXPECT_TRUE(parent->GetChildren().empty());
  EXPECT_FALSE(parent->IsDestroyed());
  g_objectGroup.DeleteDestroyed();
  EXPECT_EQ(ProbeObject::deletedCount, 1);
}

TEST_F(ObjectGroupTest, RemoveChildOfAStrangerChangesNothing) {
  auto* parent = new ProbeObject();
  auto* child = new ProbeObject(parent);
  auto* stranger = new ProbeObject();
  parent->RemoveChild(stranger);
  ASSERT_EQ(parent->GetChildren().size(), 1u);
  EXPECT_EQ(parent->GetChildren()[0], child);
  EXPECT_EQ(child->GetParent(), parent);
}

TEST_F(ObjectGroupTest, KillDetachesEmittersWhereTheyAre) {
  auto* parent = new ProbeObject(nullptr, XForm2(10, 0, 0));
  auto* emitter = new EmitterObject(parent, XForm2(0, 2, 0));
  auto* wheel = new ProbeObject(parent, XForm2(1, 0, 0));
  EXPECT_EQ(emitter->GetXFormWorld(), XForm2(10, 2, 0));
  parent->Kill();
  EXPECT_EQ(emitter->kills, 1);
  EXPECT_EQ(emitter->GetParent(), nullptr);
  // Without a parent the local transform is the world transform, so the old world pose (10, 2) is
  // written into it. Keeping (0, 2) would make the emitter jump.
  EXPECT_EQ(emitter->GetXFormLocal(), XForm2(10, 2, 0));
  EXPECT_TRUE(wheel->IsDestroyed());
  // The wheel is destroyed along with its parent but gets no Kill call, unlike the emitter.
  EXPECT_EQ(wheel->kills, 0);
}

TEST_F(ObjectGroupTest, StreamOutIsTheBaseKillNotTheOverride) {
  auto* enemy = new ProbeObject();
  auto* trail = new EmitterObject(enemy, XForm2());
  enemy->StreamOut();
  // The enemy's own override is bypassed, yet its emitter is still killed through the virtual
  // call, hence 0 here and 1 for the trail.
  EXPECT_EQ(enemy->kills, 0);
  EXPECT_TRUE(enemy->IsDestroyed());
  EXPECT_EQ(trail->kills, 1);
  EXPECT_EQ(trail->GetParent(), nullptr);
}

TEST_F(ObjectGroupTest, ChildFollowsItsParentThroughUpdateTransforms) {
  auto* parent = new ProbeObject(nullptr, XForm2(1, 2, TarvikMath::HALF_PI));
  auto* child = new ProbeObject(parent, XForm2(3, 0, 0));
  // The parent's quarter turn takes the child's (3, 0) to (0, 3), and adding (1, 2) gives (1, 5).
  // The constructor sets both the world and the last transform, before any UpdateTransforms.
  EXPECT_NEAR(child->GetXFormWorld().x, 1.0f, 1e-5f);
  EXPECT_NEAR(child->GetXFormWorld().y, 5.0f, 1e-5f);
  EXPECT_EQ(child->GetXFormLast(), child->GetXFormWorld());

  parent->SetXFormLocal(XForm2(0, 0, 0));
  g_objectGroup.UpdateTransforms();
  EXPECT_NEAR(child->GetXFormWorld().x, 3.0f, 1e-5f);
  EXPECT_NEAR(child->GetXFormWorld().y, 0.0f, 1e-5f);
}

TEST_F(ObjectGroupTest, InterpolationWrapsAcrossPi) {
  auto* o = new ProbeObject(nullptr, XForm2(0, 0, 3.0f));
  g_objectGroup.SaveLastTransforms();
  o->SetXFormWorld(XForm2(10, 0, -3.0f));  // 0.283 rad further, across +-pi
  // The plain difference is -6 rad, but the short way round is 2 * pi - 6, about 0.283.
  const float step = TarvikMath::TWO_PI - 6.0f;
  EXPECT_NEAR(o->GetXFormDelta().angle, step, 1e-5f);
  EXPECT_NEAR(o->GetXFormDelta().x, 10.0f, 1e-5f);

  // The fraction counts back from the current pose: result = world - fraction * delta. At 0.5 that
  // gives x = 10 - 5 and an angle of about -3.142. At 1 it gives the last pose, with the angle as
  // -3.283, which is 3.0 less a full turn.
  GameControlBase::frameInterpolation = 0.5f;
  const XForm2 mid = o->GetInterpolatedXForm();
  EXPECT_NEAR(mid.x, 5.0f, 1e-5f);
  EXPECT_NEAR(mid.angle, -3.0f - 0.5f * step, 1e-5f);
  GameControlBase::frameInterpolation = 1.0f;
  EXPECT_EQ(o->GetInterpolatedXForm(), XForm2(0, 0, -3.0f - step));
  GameControlBase::frameInterpolation = 0.0f;
  EXPECT_EQ(o->GetInterpolatedXForm(), o->GetXFormWorld());
}

TEST_F(ObjectGroupTest, ResetLastXFormReachesChildren) {
  auto* parent = new ProbeObject();
  auto* child = new ProbeObject(parent, XForm2(1, 0, 0));
  parent->SetXFormLocal(XForm2(50, 0, 0));
  // The child's world x becomes 51 while its last transform stays at 1. Resetting the parent has
  // to close that gap for the child as well.
  g_objectGroup.UpdateTransforms();
  EXPECT_NE(child->GetXFormLast(), child->GetXFormWorld());
  parent->ResetLastXForm();
  EXPECT_EQ(child->GetXFormLast(), child->GetXFormWorld());
  EXPECT_EQ(parent->GetXFormLast(), parent->GetXFormWorld());
}

TEST_F(ObjectGroupTest, FullyInsideRectWithoutBodyTestsPositionsOfObjectAndChildren) {
  auto* parent = new ProbeObject(nullptr, XForm2(0, 0, 0));
  auto* child = new ProbeObject(parent, XForm2(5, 0, 0));
  // The rectangle is given as minimum x, minimum y, maximum x, maximum y. The child at x = 5 lies
  // exactly on the edge and still counts; at 4.9 it falls outside and fails the parent's test too.
  EXPECT_TRUE(parent->IsFullyInsideRect({-1, -1, 5, 1}));  // bounds inclusive
  EXPECT_FALSE(parent->IsFullyInsideRect({-1, -1, 4.9f, 1}));
  EXPECT_TRUE(child->IsFullyInsideRect({5, 0, 5, 0}));
  EXPECT_TRUE(IsPointInRect({1, 1}, {1, 1, 2, 2}));
  EXPECT_FALSE(IsPointInRect({0.99f, 1}, {1, 1, 2, 2}));
}

}  // namespace
