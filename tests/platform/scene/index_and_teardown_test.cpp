// The scene's own records as objects come, move and go: the tag index keeps scene
// order through moves, tag changes and holes; destruction runs every last step once,
// keeps the step order of what stays, and survives on_destroy handlers that make,
// move or switch on things; a real fault in a component leaves the frame.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/scene/scene.h"
#include "platform/time/routine.h"
#include "probes.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string numbered(std::string prefix, int i) {
  prefix += std::to_string(i);
  return prefix;
}

class SceneRecords : public ::testing::Test {
 protected:
  void SetUp() override { journal().clear(); }

  std::vector<std::string> tagged(std::string_view tag) const {
    std::vector<GameObject*> found;
    scene.find_all_with_tag(tag, found);
    std::vector<std::string> names;
    names.reserve(found.size());
    for (GameObject* o : found) names.push_back(o->name());
    return names;
  }
  // What a search finds must be what a walk of the whole tree finds.
  std::vector<std::string> walked(std::string_view tag) const {
    std::vector<std::string> names;
    auto walk = [&](auto& self, const GameObject& o) -> void {
      if (!o.active_in_hierarchy()) return;
      if (o.compare_tag(tag)) names.push_back(o.name());
      for (auto& child : o.children()) self(self, *child);
    };
    for (auto& root : scene.roots()) walk(walk, *root);
    return names;
  }

  TestWorld world;
  Scene& scene = world.scene();
};

TEST_F(SceneRecords, TagSearchesKeepSceneOrderThroughMovesRetagsAndCopies) {
  GameObject& a = world.object("A");
  GameObject& b = world.object("B");
  GameObject& c = world.object("C");
  GameObject& b1 = world.object("B1", &b);
  for (GameObject* o : {&c, &b1, &a}) o->set_tag("Food");  // tagged out of scene order
  EXPECT_THAT(tagged("Food"), ElementsAre("A", "B1", "C"));

  c.set_parent(&a);  // now before B1
  EXPECT_THAT(tagged("Food"), ElementsAre("A", "C", "B1"));
  b.set_parent(&c);  // B1 moves with its parent, under C
  EXPECT_THAT(tagged("Food"), ElementsAre("A", "C", "B1"));
  a.set_parent(&b1);  // a cycle is refused: nothing moves
  EXPECT_THAT(tagged("Food"), ElementsAre("A", "C", "B1"));

  a.set_tag("Prey");
  EXPECT_THAT(tagged("Food"), ElementsAre("C", "B1"));
  EXPECT_THAT(tagged("Prey"), ElementsAre("A"));
  EXPECT_EQ(scene.find_with_tag("Food"), &c);
  a.set_tag("Food");
  EXPECT_THAT(tagged("Food"), ElementsAre("A", "C", "B1"));

  GameObject& model = scene.create_template("Model");
  model.set_tag("Food");
  scene.create_object("Part", &model).set_tag("Food");
  EXPECT_THAT(tagged("Food"), ElementsAre("A", "C", "B1")) << "templates are not in the scene";
  scene.instantiate(model, Vec3(0.0f), Quat(), &a);  // A's last child: after C and all under it
  EXPECT_THAT(tagged("Food"), ElementsAre("A", "C", "B1", "Model", "Part"));
  EXPECT_EQ(tagged("Food"), walked("Food"));
}

TEST_F(SceneRecords, TagSearchesSkipWhatIsGoneAndStayInOrderAcrossManyHoles) {
  std::vector<GameObject*> objects;
  for (int i = 0; i < 60; ++i) {
    GameObject& o = world.object(numbered("O", i), i % 3 == 0 ? nullptr : objects.back());
    o.set_tag("enemy");
    objects.push_back(&o);
  }
  std::vector<std::string> expected = walked("enemy");
  ASSERT_EQ(expected.size(), 60u);
  EXPECT_EQ(tagged("enemy"), expected);

  // Destroyed objects are found until their frame ends.
  for (int i = 0; i < 60; i += 4) scene.destroy(*objects[static_cast<size_t>(i)]);
  EXPECT_EQ(tagged("enemy"), expected);
  world.frames(1);
  EXPECT_EQ(tagged("enemy"), walked("enemy"));
  EXPECT_LT(tagged("enemy").size(), 60u);

  // Deactivation hides without leaving the index; new objects join at their place.
  GameObject* first = scene.find_with_tag("enemy");
  ASSERT_NE(first, nullptr);
  first->set_active(false);
  EXPECT_NE(scene.find_with_tag("enemy"), first);
  first->set_active(true);
  EXPECT_EQ(scene.find_with_tag("enemy"), first);
  world.object("Late", scene.roots().front().get()).set_tag("enemy");
  EXPECT_EQ(tagged("enemy"), walked("enemy"));

  std::vector<Ref<GameObject>> refs;
  scene.find_all_with_tag("enemy", refs);
  ASSERT_EQ(refs.size(), walked("enemy").size());
  EXPECT_EQ(refs.front().get(), scene.find_with_tag("enemy"));
}

TEST_F(SceneRecords, DestroyingATreeRunsEachLastStepOnceAndKeepsTheOthersInOrder) {
  std::vector<Stepper*> steppers;
  GameObject& parent = world.object("Parent");
  for (const char* name : {"Keep1", "Gone1", "Keep2", "Gone2", "Keep3"}) {
    GameObject& o = world.object(name, std::string(name).starts_with("Gone") ? &parent : nullptr);
    steppers.push_back(&world.add<Stepper>(o));
  }
  GameObject& grandchild = world.object("Gone3", &scene.find("Parent")->child(0));
  world.add<Probe>(grandchild);
  world.add<Probe>(parent);
  world.frames(1);
  const size_t count = scene.object_count();

  // The parent, one child again on its own, and a component: each ends once.
  scene.destroy(parent);
  scene.destroy(*scene.find("Parent/Gone1"));
  scene.destroy(*steppers[2]);
  scene.destroy(*steppers[2]);
  journal().clear();
  world.frames(1, 0.005f);
  std::vector<std::string> ends;
  for (const std::string& entry : journal().entries())
    if (entry.ends_with("on_destroy")) ends.push_back(entry);
  EXPECT_THAT(ends, ElementsAre("Keep2.on_destroy", "Parent.on_destroy", "Gone1.on_destroy", "Gone3.on_destroy",
                                "Gone2.on_destroy"));
  EXPECT_EQ(scene.object_count(), count - 4);
  EXPECT_EQ(scene.find("Parent"), nullptr);

  journal().clear();
  world.frames(1, 0.005f);
  EXPECT_THAT(journal().entries(),
              ElementsAre("Keep1.update", "Keep3.update", "Keep1.late_update", "Keep3.late_update"));
  // Survivors made later still run after the ones made before them.
  world.add<Stepper>(world.object("Keep4"));
  world.frames(1, 0.005f);
  journal().clear();
  world.frames(1, 0.005f);
  EXPECT_THAT(journal().starting_with("Keep"),
              ElementsAre("Keep1.update", "Keep3.update", "Keep4.update", "Keep1.late_update", "Keep3.late_update",
                          "Keep4.late_update"));
}

// An on_destroy that makes children, moves objects in and out, and switches its
// object back on.
class Meddler : public Probe {
 public:
  GameObject* adopt = nullptr;
  void on_destroy() override {
    Probe::on_destroy();
    GameObject& self = game_object();
    self.set_active(true);
    set_enabled(true);
    scene().create_object("MadeLate", &self).add_component<Stepper>();
    if (adopt) adopt->set_parent(&self);
    start_routine([]() -> Routine { co_await next_frame(); }());
  }
};

TEST_F(SceneRecords, AnOnDestroyThatMakesOrMovesThingsLeavesNothingHalfAlive) {
  GameObject& doomed = world.object("Doomed");
  GameObject& bystander = world.object("Bystander");
  world.add<Stepper>(bystander);
  bystander.set_tag("Watched");
  world.add<Meddler>(doomed).adopt = &bystander;
  world.frames(1);
  const size_t count = scene.object_count();

  scene.destroy(doomed);
  world.frames(1);
  EXPECT_EQ(scene.find("Doomed"), nullptr);
  EXPECT_EQ(scene.find("Bystander"), nullptr) << "moved under what goes, it goes with it";
  EXPECT_EQ(scene.find_with_tag("Watched"), nullptr);
  EXPECT_EQ(scene.object_count(), count - 2);
  EXPECT_THAT(journal().starting_with("Bystander.on_destroy"), ElementsAre("Bystander.on_destroy"));
  EXPECT_THAT(journal().starting_with("MadeLate"), ::testing::IsEmpty()) << "nothing made under it runs";
  world.frames(3);  // nothing dangles in the step lists (the sanitizer build watches)
}

TEST_F(SceneRecords, UnloadingKeepsSurvivorsAndEndsEverythingElseOnce) {
  std::vector<std::string> expected;
  for (int i = 0; i < 30; ++i) {
    GameObject& o = world.object(numbered("R", i));
    world.add<Stepper>(world.object("C", &o));
    o.set_tag("Root");
    if (i % 10 == 0) {
      scene.mark_survive(o);
      expected.push_back(o.name());
    }
  }
  world.frames(1);
  journal().clear();
  scene.unload();
  EXPECT_EQ(journal().starting_with("C.on_destroy").size(), 27u);
  EXPECT_EQ(scene.object_count(), 6u);
  EXPECT_EQ(tagged("Root"), expected);
  journal().clear();
  world.frames(1, 0.005f);
  EXPECT_THAT(journal().starting_with("C.update"), ElementsAre("C.update", "C.update", "C.update"));
  EXPECT_THAT(journal().starting_with("C.late_update"), ElementsAre("C.late_update", "C.late_update", "C.late_update"));
}

class Faulty : public Component {
 public:
  std::function<void()> fault;
  void update() override { fault(); }
  static void reflect(TypeBuilder<Faulty>&) {}
};

TEST_F(SceneRecords, OnlyAMissingReferenceOrABadIndexIsContained) {
  Faulty& faulty = world.add<Faulty>(world.object("Faulty"));
  Stepper& after = world.add<Stepper>(world.object("After"));
  int after_updates = 0;
  after.on_update = [&](Stepper&) { ++after_updates; };

  Ref<GameObject> empty;
  std::vector<int> list;
  faulty.fault = [&] { empty->set_active(false); };
  world.frames(1);
  faulty.fault = [&] { element(list, 3) = 1; };
  world.frames(1);
  EXPECT_EQ(after_updates, 2) << "the others go on";
  EXPECT_THAT(world.log().text(), HasSubstr("missing reference"));
  EXPECT_THAT(world.log().text(), HasSubstr("index 3 outside a list of 0"));

  faulty.fault = [] { throw std::logic_error("broken invariant"); };
  EXPECT_THROW(world.frames(1), std::logic_error);
  faulty.fault = [&] { (void)list.at(2); };
  EXPECT_THROW(world.frames(1), std::out_of_range);
}

class Looper : public Component {
 public:
  std::function<void()> fault;
  Routine loop() {
    for (;;) {
      co_await next_frame();
      fault();
    }
  }
  static void reflect(TypeBuilder<Looper>&) {}
};

TEST_F(SceneRecords, ARoutineThatFaultsLeavesTheFrameAndOneThatMissesAReferenceEnds) {
  Looper& looper = world.add<Looper>(world.object("Looper"));
  Ref<GameObject> empty;
  looper.fault = [&] { empty->set_active(false); };
  looper.start_routine(looper.loop());
  world.frames(2);
  EXPECT_EQ(looper.running_routines(), 0u) << "a missing reference ends the routine";
  EXPECT_THAT(world.log().text(), HasSubstr("routine of"));

  looper.fault = [] { throw std::runtime_error("corrupt state"); };
  looper.start_routine(looper.loop());
  EXPECT_THROW(world.frames(1), std::runtime_error);
  EXPECT_EQ(looper.running_routines(), 0u);
  world.frames(2);  // the scheduler is still whole
}

// Objects made and destroyed in waves, the oldest first as creatures and shells go,
// and now and then one from the middle or the end: the roots, a parent's children and
// the tag index stay in creation order, and every one is found by its path.
TEST_F(SceneRecords, WavesDestroyedOldestFirstLeaveTheRestInOrder) {
  GameObject& nest = world.object("Nest");
  std::vector<std::string> roots = {"Nest"};
  std::vector<std::string> young;  // the nest's children
  int made = 0;
  auto names_of = [](const auto& list) {
    std::vector<std::string> out;
    for (auto& o : list) out.push_back(o->name());
    return out;
  };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 6; ++i, ++made) {
      const std::string name = numbered("W", made);
      world.object(name, i % 2 == 0 ? nullptr : &nest).set_tag("wave");
      (i % 2 == 0 ? roots : young).push_back(name);
    }
    // The oldest ones of each list (more than were made, to drain it in turns), or one
    // from the middle, or the newest.
    const int pattern = round % 5;
    auto doom = [&](std::vector<std::string>& list, size_t first, size_t count, const std::string& parent) {
      for (size_t k = 0; k < count && first < list.size(); ++k) {
        GameObject* o = scene.find(parent.empty() ? list[first] : parent + "/" + list[first]);
        ASSERT_NE(o, nullptr) << list[first];
        scene.destroy(*o);
        list.erase(list.begin() + static_cast<long>(first));
      }
    };
    if (pattern < 3) {
      doom(roots, 1, pattern == 2 ? 5 : 2, "");  // the nest stays first
      doom(young, 0, pattern == 2 ? 5 : 2, "Nest");
    } else if (pattern == 3) {
      doom(roots, roots.size() / 2, 1, "");
      doom(young, young.size() / 2, 1, "Nest");
    } else {
      doom(roots, roots.size() - 1, 1, "");
      doom(young, young.size() - 1, 1, "Nest");
    }
    world.frames(1);
    ASSERT_EQ(names_of(scene.roots()), roots);
    EXPECT_EQ(scene.roots().front().get(), &nest);
    ASSERT_EQ(names_of(nest.children()), young);
    EXPECT_EQ(tagged("wave"), walked("wave"));
    for (const std::string& name : young) EXPECT_NE(scene.find("Nest/" + name), nullptr) << name;
    if (!young.empty()) {
      EXPECT_EQ(nest.child(young.size() - 1).name(), young.back());
    }
    EXPECT_THROW(nest.child(young.size()), std::out_of_range);
  }
}

}  // namespace
}  // namespace colony::test
