// What the desktop program draws of a scene, read without a window: meshes where
// their objects are, creatures from their locomotion bodies or from the ground they
// cover, poses from their animators, world-space bars and the ground.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "app/scene_renderer.h"
#include "platform/animation/animator.h"
#include "platform/camera/camera.h"
#include "platform/locomotion/follow_camera.h"
#include "platform/locomotion/locomotion_body.h"
#include "platform/physics/collider.h"
#include "platform/physics/terrain.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/visual/creature_visual.h"
#include "platform/visual/feedback.h"
#include "platform/visual/mesh_renderer.h"
#include "platform/visual/text_mesh.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

constexpr float kStep = Time::kDefaultFixedStep;

// The w of 1 makes the matrix's translation count, so this is for points and not for directions.
Vec3 apply(const Mat4& m, Vec3 p) { return Vec3(m * Vec4(p, 1.0f)); }

// A failure is reported at the line inside this function, so `what` has to tell which check it
// came from.
void expect_near(Vec3 actual, Vec3 expected, float tolerance, const std::string& what) {
  EXPECT_LT(glm::distance(actual, expected), tolerance)
      << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x << ", "
      << expected.y << ", " << expected.z << ")";
}

// Gives each test its own world and one renderer that lasts for the whole test. That matters for
// creatures without a locomotion body: their gait comes from how far they moved between one
// collect and the next.
class SceneRendererTest : public ::testing::Test {
 protected:
  // Fills a new frame on every call, so nothing drawn earlier can be mistaken for a result of this
  // one.
  render::RenderFrame collect(bool debug = false) {
    render::RenderFrame frame;
    renderer.collect(world.scene(), debug, frame);
    return frame;
  }
  GameObject& floor() {
    GameObject& object = world.object("Floor");
    // The box is 1 high and centred at -0.5, so its top, the surface to stand on, is at y 0.
    object.transform().set_position(Vec3(0.0f, -0.5f, 0.0f));
    auto& collider = world.add<BoxCollider>(object);
    collider.size = Vec3(60.0f, 1.0f, 60.0f);
    // The size is a plain field, so refresh() follows once it has been set.
    collider.refresh();
    return object;
  }
  // The attack and run states each carry the name of a bool, Attack and runn, and idle carries
  // none. The pose test sets these bools by name, so the spelling runn has to stay the same in
  // both places.
  Animator& with_states(GameObject& object) {
    auto& animator = world.add<Animator>(object);
    animator.states = {{"attack", "attack", "Attack", ""}, {"run", "run", "runn", ""}, {"idle", "idle", "", ""}};
    return animator;
  }

  // Declared before the renderer, so it is destroyed after it.
  TestWorld world;
  SceneRenderer renderer;
};

TEST_F(SceneRendererTest, MeshesSitOnTheirObjectsWithOffsetAndSizeAndOnlyWhileShown) {
  GameObject& rock = world.object("Rock");
  rock.transform().set_position(Vec3(1, 2, 3));
  rock.transform().set_euler_angles(Vec3(0, 90, 0));
  rock.transform().set_local_scale(Vec3(2.0f));
  auto& mesh = world.add<MeshRenderer>(rock);
  mesh.mesh = MeshShape::Sphere;
  mesh.color = Vec4(0.1f, 0.2f, 0.3f, 1);
  // The object's scale of 2 makes this 2 units up, which takes the centre from y 2 to y 4.
  mesh.offset = Vec3(0, 1, 0);
  mesh.size = Vec3(1, 0.5f, 1);
  GameObject& hidden = world.object("Hidden");
  // The two objects that must not be drawn are switched off in different ways: this one by its
  // object being inactive, the next by its component being disabled.
  world.add<MeshRenderer>(hidden);
  hidden.set_active(false);
  GameObject& off = world.object("Off");
  world.add<MeshRenderer>(off).set_enabled(false);

  const render::RenderFrame frame = collect();
  ASSERT_EQ(frame.meshes.size(), 1u);
  const render::MeshInstance& drawn = frame.meshes[0];
  EXPECT_EQ(drawn.kind, render::MeshKind::Sphere);
  EXPECT_EQ(drawn.color, mesh.color);
  // The offset is in the object's own units (scaled by it, not by `size`).
  expect_near(apply(drawn.model, Vec3(0)), Vec3(1, 4, 3), 1e-4f, "centre");
  // Local x turns to world -z at a yaw of 90 degrees; `size` and the scale stretch it.
  expect_near(apply(drawn.model, Vec3(1, 0, 0)) - apply(drawn.model, Vec3(0)), Vec3(0, 0, -2), 1e-4f, "x axis");
  // The height of 0.5 times the scale of 2 gives 1, and a yaw leaves the y axis where it is.
  expect_near(apply(drawn.model, Vec3(0, 1, 0)) - apply(drawn.model, Vec3(0)), Vec3(0, 1, 0), 1e-4f, "y axis");
}

TEST_F(SceneRendererTest, TheCameraIsTheMainCamerasPose) {
  GameObject& eye = world.object("Eye");
  // The tag is what marks this camera as the main one. The values that follow are uneven on
  // purpose of the check: a swapped or ignored setting would show.
  eye.set_tag("MainCamera");
  eye.transform().set_position(Vec3(4, 5, 6));
  eye.transform().set_euler_angles(Vec3(20, 30, 0));
  auto& camera = world.add<Camera>(eye);
  camera.set_field_of_view(45);
  camera.set_clip_planes(0.5f, 300);
  const render::RenderFrame frame = collect();
  expect_near(frame.camera.position, Vec3(4, 5, 6), 1e-5f, "position");
  // Compares forward vectors and not quaternions, because q and -q are the same rotation with
  // different numbers.
  expect_near(forward_of(frame.camera.rotation), eye.transform().forward(), 1e-5f, "forward");
  EXPECT_EQ(frame.camera.fov_degrees, 45);
  EXPECT_EQ(frame.camera.near, 0.5f);
  EXPECT_EQ(frame.camera.far, 300);
}

// The player's look sits on a child of the object that walks: its legs come from there.
TEST_F(SceneRendererTest, ACreatureOnALocomotionBodyStandsOnTheBodysLegs) {
  // The legs need a surface to stand on. The player starts 0.25 above its top.
  floor();
  GameObject& player = world.object("Player");
  player.transform().set_position(Vec3(0, 0.25f, 0));
  with_states(player);
  auto& body = world.add<LocomotionBody>(player);
  GameObject& look = world.object("Body0", &player);
  auto& visual = world.add<CreatureVisual>(look);
  visual.color = Vec4(0.6f, 0.1f, 0.1f, 1);
  // A few fixed steps let the body place its legs before they are compared.
  world.frames(3, kStep);

  const render::RenderFrame frame = collect();
  ASSERT_EQ(frame.creatures.size(), 1u);
  const render::Creature& creature = frame.creatures[0];
  EXPECT_EQ(creature.color, visual.color);
  // Drawn from the surface point under the body's centre.
  expect_near(creature.position, player.transform().position() - player.transform().up() * body.body_height, 1e-4f,
              "position");
  ASSERT_EQ(creature.legs.size(), body.legs().size());
  // Without this, two empty lists would pass the size check and the loop would compare nothing.
  ASSERT_FALSE(creature.legs.empty());
  for (size_t i = 0; i < creature.legs.size(); ++i) {
    // The body's root is the renderer's hip. The points are compared in world space, although the
    // look is drawn from a child object.
    expect_near(creature.legs[i].hip, body.legs()[i].root, 1e-5f, "hip");
    expect_near(creature.legs[i].knee, body.legs()[i].knee, 1e-5f, "knee");
    expect_near(creature.legs[i].foot, body.legs()[i].foot, 1e-5f, "foot");
  }
}

// Four creatures share one world, one for each pose, and each is checked for all the poses, so an
// attack that also counted as running would fail.
TEST_F(SceneRendererTest, AnimatorPosesShowAsLungeRunAndDeadBody) {
  struct Case {
    const char* name;
    const char* bool_name;  // set true on the animator, or none
    bool dead;              // the visual's own flag
    bool lunges, runs, lies_dead;
  };
  const Case cases[] = {
      {"idle", nullptr, false, false, false, false},
      {"attack", "Attack", false, true, false, false},
      {"run", "runn", false, false, true, false},
      {"dead", nullptr, true, false, false, true},
  };
  for (const Case& c : cases) {
    GameObject& ant = world.object(c.name);
    Animator& animator = with_states(ant);
    // Death is set on the visual itself and not through the animator, which stays without a bool
    // in that case.
    world.add<CreatureVisual>(ant).dead = c.dead;
    if (c.bool_name) animator.set_bool(c.bool_name, true);
  }
  // A lunge goes out and back: look at it part way.
  world.frames(12);
  const render::RenderFrame frame = collect();
  ASSERT_EQ(frame.creatures.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const render::Creature& creature = frame.creatures[i];
    // Comparing the two truth values checks both directions: the attacking creature must lunge,
    // and the other three must stay at 0.05 or below.
    EXPECT_EQ(creature.attack > 0.05f, cases[i].lunges) << cases[i].name;
    EXPECT_EQ(creature.running, cases[i].runs) << cases[i].name;
    EXPECT_EQ(creature.dead, cases[i].lies_dead) << cases[i].name;
    // A dead body lies in the pose it was given: the renderer's own, with no gait.
    EXPECT_EQ(creature.legs.empty(), cases[i].lies_dead) << cases[i].name;
  }
}

// Without a locomotion body (a navigation agent walks it), the gait follows the ground
// covered: standing, the feet rest on the ground; walking, they lift in turn.
TEST_F(SceneRendererTest, ACreatureMovedWithoutABodyLiftsItsFeetInTurnAndKeepsItsBones) {
  GameObject& ant = world.object("Ant");
  world.add<CreatureVisual>(ant).size = 2.0f;
  world.frames(1);
  // This first collect gives the renderer a position to measure from. The object doesn't move
  // before the second one, so the distance covered is zero and the feet must rest.
  collect();
  world.frames(1);
  const render::RenderFrame standing = collect();
  ASSERT_EQ(standing.creatures.size(), 1u);
  for (const render::Leg& leg : standing.creatures[0].legs) EXPECT_NEAR(leg.foot.y, 0.0f, 1e-5f) << "a standing foot";

  int frames_with_lifted = 0;
  std::vector<float> hip_knee, knee_foot;
  for (int i = 0; i < 30; ++i) {
    // Moves the object directly, 0.05 a frame and 1.5 over the 30 frames, as something other than
    // a locomotion body would.
    ant.transform().set_position(ant.transform().position() + Vec3(0, 0, 0.05f));
    world.frames(1);
    const render::RenderFrame frame = collect();
    ASSERT_EQ(frame.creatures[0].legs.size(), 6u);
    int lifted = 0;
    for (const render::Leg& leg : frame.creatures[0].legs) {
      // The comparison adds 1 or 0. A foot counts as lifted only above 0.02, so rounding near the
      // ground is not taken for a step.
      lifted += leg.foot.y > 0.02f;
      hip_knee.push_back(glm::distance(leg.hip, leg.knee));
      knee_foot.push_back(glm::distance(leg.knee, leg.foot));
      EXPECT_LT(glm::distance(leg.foot, ant.transform().position()), 2.0f) << "a foot left far behind";
    }
    // A tripod: never more than half the legs in the air.
    EXPECT_LE(lifted, 3) << "frame " << i;
    // Counts frames and not feet. More than 10 of the 30 must show a foot in the air, because the
    // limit of three above would also hold if no foot ever moved.
    frames_with_lifted += lifted > 0;
  }
  EXPECT_GT(frames_with_lifted, 10) << "the feet never leave the ground while walking";
  // Bones keep their lengths: the knee comes from a two-bone solution.
  for (float length : hip_knee) EXPECT_NEAR(length, hip_knee.front(), 1e-3f);
  // The lists hold the lengths of all six legs over all 30 frames, so comparing with the first
  // entry also asks that the legs match one another.
  for (float length : knee_foot) EXPECT_NEAR(length, knee_foot.front(), 1e-3f);
}

TEST_F(SceneRendererTest, AWorldCanvasImageIsABarAtItsPlaceWithItsFill) {
  GameObject& enemy = world.object("Enemy");
  enemy.transform().set_position(Vec3(10, 0, 5));
  world.add<CreatureVisual>(enemy);
  GameObject& canvas_object = world.object("Canvas", &enemy);
  canvas_object.transform().set_local_position(Vec3(0, 1.4f, 0));
  // At this scale the canvas of 120 by 14 becomes 1.2 by 0.14 in the world, the width and height
  // expected below.
  canvas_object.transform().set_local_scale(Vec3(0.01f));
  auto& canvas = world.add<Canvas>(canvas_object);
  canvas.set_render_mode(CanvasMode::World);
  world.add<RectTransform>(canvas_object).set_size(Vec2(120, 14));
  GameObject& bar = world.object("Bar", &canvas_object);
  auto& rect = world.add<RectTransform>(bar);
  // Anchors from 0 to 1 with a size of 0 stretch the bar over its whole parent, so it takes its
  // measurements from the canvas.
  rect.set_anchor_min(Vec2(0));
  rect.set_anchor_max(Vec2(1));
  rect.set_size(Vec2(0));
  auto& image = world.add<Image>(bar);
  image.set_color(Vec4(0.85f, 0.2f, 0.15f, 1));
  image.set_fill_amount(0.4f);
  // A screen canvas's image is UI, not a bar in the world.
  GameObject& hud = world.object("HUD");
  // This canvas keeps its default render mode, so its image must not be counted among the bars.
  world.add<Canvas>(hud);
  world.add<RectTransform>(hud);
  world.add<Image>(world.object("Panel", &hud));
  world.add<RectTransform>(*hud.find_child("Panel"));
  world.frames(1);

  const render::RenderFrame frame = collect();
  ASSERT_EQ(frame.bars.size(), 1u);
  const render::WorldBar& drawn = frame.bars[0];
  // The enemy stands at (10, 0, 5) and the canvas is 1.4 above it.
  expect_near(drawn.position, Vec3(10, 1.4f, 5), 1e-4f, "bar centre");
  EXPECT_NEAR(drawn.width, 1.2f, 1e-4f);
  EXPECT_NEAR(drawn.height, 0.14f, 1e-4f);
  EXPECT_FLOAT_EQ(drawn.fill, 0.4f);
  EXPECT_EQ(drawn.color, image.color());

  // A dead creature's canvas hidden with it takes its bar away.
  canvas_object.set_active(false);
  world.frames(1);
  EXPECT_TRUE(collect().bars.empty());
}

TEST_F(SceneRendererTest, ALabelInTheWorldIsTextAtItsPlaceOnTheScreenWhileInView) {
  GameObject& eye = world.object("Eye");
  eye.set_tag("MainCamera");
  // The camera keeps its default pose at the origin, looking along +z. That puts the first label
  // in front of it and the second behind it.
  world.add<Camera>(eye);
  GameObject& ahead = world.object("Ahead");
  ahead.transform().set_position(Vec3(0, 0, 10));
  world.add<TextMesh>(ahead).text = "WP001";
  GameObject& behind = world.object("Behind");
  behind.transform().set_position(Vec3(0, 0, -10));
  world.add<TextMesh>(behind).text = "WP002";
  GameObject& hidden = world.object("Hidden");
  // This place is in front of the camera, so the label can be missing only because its object is
  // inactive.
  hidden.transform().set_position(Vec3(2, 0, 10));
  world.add<TextMesh>(hidden).text = "WP003";
  hidden.set_active(false);
  world.frames(1);
  const auto texts = renderer.world_texts(world.scene(), 1.0f);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "WP001");
  const glm::ivec2 screen = Camera::screen_size();
  // The first label is straight ahead, so the middle of its area must fall on the middle of the
  // screen, to within half a pixel.
  const Vec2 centre = (texts[0].area.min + texts[0].area.max) * 0.5f;
  EXPECT_NEAR(centre.x, static_cast<float>(screen.x) * 0.5f, 0.5f);
  EXPECT_NEAR(centre.y, static_cast<float>(screen.y) * 0.5f, 0.5f);
  // Five characters on one line take more width than height, which would catch swapped axes.
  EXPECT_GT(texts[0].area.max.x - texts[0].area.min.x, texts[0].area.max.y - texts[0].area.min.y);
}

// A health bar as the scenes carry it: a world canvas 120 x 14 at 0.01 scale, `height`
// over its creature.
Image& health_bar(TestWorld& world, Vec3 at) {
  GameObject& creature = world.object("Creature");
  creature.transform().set_position(at);
  GameObject& canvas_object = world.object("Canvas", &creature);
  canvas_object.transform().set_local_position(Vec3(0, 1.4f, 0));
  canvas_object.transform().set_local_scale(Vec3(0.01f));
  world.add<Canvas>(canvas_object).set_render_mode(CanvasMode::World);
  world.add<RectTransform>(canvas_object).set_size(Vec2(120, 14));
  GameObject& bar = world.object("Bar", &canvas_object);
  auto& rect = world.add<RectTransform>(bar);
  // Stretches the bar over the whole canvas, so it is 1.2 wide in the world.
  rect.set_anchor_min(Vec2(0));
  rect.set_anchor_max(Vec2(1));
  rect.set_size(Vec2(0));
  return world.add<Image>(bar);
}

// The on-screen width in pixels of a bar the camera at the origin sees straight ahead.
float pixels_wide(const render::WorldBar& bar, const render::RenderFrame& frame) {
  const float depth = glm::dot(bar.position - frame.camera.position, forward_of(frame.camera.rotation));
  const float focal =
      0.5f * static_cast<float>(Camera::screen_size().y) / std::tan(glm::radians(frame.camera.fov_degrees) * 0.5f);
  return bar.width * focal / depth;
}

TEST_F(SceneRendererTest, WorldBarsKeepABoundedSizeOnScreenAndFadeWithDistance) {
  GameObject& eye = world.object("Eye");
  eye.set_tag("MainCamera");
  world.add<Camera>(eye);
  // The -1.4 cancels the canvas's height over the creature, so the bar lies level with the camera
  // and straight ahead of it.
  Image& image = health_bar(world, Vec3(0.0f, -1.4f, 1.0f));
  image.set_color(Vec4(0.2f, 0.8f, 0.25f, 1.0f));
  Transform& creature = world.scene().find("Creature")->transform();
  // Bounds for one distance. The width and the alpha are given as ranges because the limits are
  // only known approximately in pixels.
  struct Case {
    float ahead;
    float widest;  // pixels
    float least;
    float alpha_low, alpha_high;
  };
  // 1.2 wide is 110 pixels at about 6.8 ahead; nearer it stays 110, further it shrinks
  // with distance; past 28 it fades, past 45 it is gone.
  for (const Case& c : {Case{1.0f, 110.5f, 109.5f, 1.0f, 1.0f}, Case{3.0f, 110.5f, 109.5f, 1.0f, 1.0f},
                        Case{12.0f, 63.0f, 61.0f, 1.0f, 1.0f}, Case{36.5f, 21.0f, 20.0f, 0.45f, 0.55f}}) {
    // Adds the distance to a failure's message, since all the cases run through the same lines.
    SCOPED_TRACE(c.ahead);
    creature.set_position(Vec3(0.0f, -1.4f, c.ahead));
    const render::RenderFrame frame = collect();
    ASSERT_EQ(frame.bars.size(), 1u);
    // At 12 ahead the width is about 110 * 6.8 / 12 = 62 pixels. At 1 ahead the unbounded width
    // would be near 748, so there the cap of 110 is what is tested.
    EXPECT_LE(pixels_wide(frame.bars[0], frame), c.widest);
    EXPECT_GE(pixels_wide(frame.bars[0], frame), c.least);
    // The fade runs from 28 to 45, so at 36.5 the alpha is (45 - 36.5) / 17 = 0.5.
    EXPECT_GE(frame.bars[0].color.w, c.alpha_low);
    EXPECT_LE(frame.bars[0].color.w, c.alpha_high);
  }
  creature.set_position(Vec3(0.0f, -1.4f, 50.0f));
  EXPECT_TRUE(collect().bars.empty()) << "too far to read";
  creature.set_position(Vec3(0.0f, -1.4f, -3.0f));
  EXPECT_TRUE(collect().bars.empty()) << "behind the camera";
  // While time stands still (a result screen, the pause) no bar shows through.
  creature.set_position(Vec3(0.0f, -1.4f, 5.0f));
  // The bar is in plain view at 5 ahead, so only the stopped time can hide it. Setting the scale
  // back to 1 must bring it back.
  world.set_time_scale(0.0f);
  EXPECT_TRUE(collect().bars.empty());
  world.set_time_scale(1.0f);
  EXPECT_EQ(collect().bars.size(), 1u);
}

TEST_F(SceneRendererTest, AHurtCreatureFlashesAndWhatTheCameraLooksThroughIsFaded) {
  floor();
  GameObject& creature = world.object("Creature");
  creature.transform().set_position(Vec3(0.0f, 0.25f, 0.0f));
  const Vec4 brown{0.3f, 0.2f, 0.1f, 1.0f};
  world.add<CreatureVisual>(creature).color = brown;
  // Feedback::damaged is called below without an object, so a Feedback component is put in the
  // scene for it.
  world.add<Feedback>(world.object("Feedback"));
  GameObject& eye = world.object("Eye");
  eye.set_tag("MainCamera");
  // The camera object stays inactive until its target is set, so the follow camera doesn't start
  // without one.
  eye.set_active(false);
  world.add<Camera>(eye);
  auto& follow = world.add<FollowCamera>(eye);
  follow.target = creature;
  eye.set_active(true);
  // A thin wall between the creature and where the camera stands behind it.
  GameObject& wall = world.object("Wall");
  // The creature faces +z, so its follow camera stands on the -z side and looks through this wall.
  wall.transform().set_position(Vec3(0.0f, 1.0f, -2.0f));
  auto& box = world.add<BoxCollider>(wall);
  box.size = Vec3(10.0f, 4.0f, 0.2f);
  box.refresh();
  const Vec4 grey{0.5f, 0.5f, 0.5f, 1.0f};
  world.add<MeshRenderer>(wall).color = grey;
  // Thirty fixed steps give the camera time to take its place and the wall time to fade fully, as
  // the check on its alpha is tight.
  world.frames(30, kStep);

  render::RenderFrame frame = collect();
  ASSERT_EQ(frame.creatures.size(), 1u);
  EXPECT_EQ(frame.creatures[0].color, brown);
  // The floor has a collider but no MeshRenderer, so the wall is the only mesh.
  ASSERT_EQ(frame.meshes.size(), 1u);
  EXPECT_NEAR(frame.meshes[0].color.w, FollowCamera::kFadedAlpha, 1e-4f) << "the wall in the way is not faded";
  // Fading may change the alpha alone; the wall keeps its colour.
  EXPECT_EQ(Vec3(frame.meshes[0].color), Vec3(grey));

  Feedback::damaged(creature, 10.0f);
  frame = collect();
  // Red starts at 0.3 and has to pass 0.7, while the alpha stays 1: a flash changes the colour but
  // doesn't make the creature see-through.
  EXPECT_GT(frame.creatures[0].color.x, brown.x + 0.4f) << "no flash";
  EXPECT_EQ(frame.creatures[0].color.w, 1.0f);
  world.seconds(1.0f);
  // This is an exact comparison, so after a second the flash must be over and not just faint.
  EXPECT_EQ(collect().creatures[0].color, brown) << "the flash does not fade";
}

TEST_F(SceneRendererTest, TheGroundIsTheTerrainsHeightsOnItsGrid) {
  GameObject& ground = world.object("Ground");
  // An origin away from zero on all three axes shows whether the heights are kept relative to the
  // object.
  ground.transform().set_position(Vec3(10, 1, -5));
  auto& terrain = world.add<Terrain>(ground);
  terrain.size = Vec2(20, 12);
  terrain.cell = 2;
  terrain.hills = {{Vec2(8, 6), 5, 3}};
  terrain.color = Vec4(0.3f, 0.6f, 0.2f, 1);
  world.frames(1);

  const render::RenderFrame frame = collect();
  ASSERT_EQ(frame.heightfields.size(), 1u);
  const render::HeightField& field = frame.heightfields[0];
  expect_near(field.origin, Vec3(10, 1, -5), 1e-6f, "origin");
  // A grid has one more line of points than it has cells: 20 / 2 + 1 = 11 columns and 12 / 2 + 1 =
  // 7 rows, which makes 77 heights.
  EXPECT_EQ(field.columns, 11);
  EXPECT_EQ(field.rows, 7);
  EXPECT_EQ(field.color, terrain.color);
  ASSERT_EQ(field.heights.size(), 77u);
  const TerrainShape shape = terrain.shape();
  // Heights are stored row by row, with columns along x and rows along z, so a point is at r *
  // columns + c.
  for (int r = 0; r < field.rows; ++r)
    for (int c = 0; c < field.columns; ++c)
      EXPECT_NEAR(field.heights[static_cast<size_t>(r * field.columns + c)], shape.height_at(2.0f * c, 2.0f * r), 1e-5f)
          << "column " << c << ", row " << r;
  // The world height there agrees with the collider's.
  EXPECT_NEAR(field.origin.y + field.heights[static_cast<size_t>(3 * field.columns + 4)],
              terrain.height_at_world(Vec3(18, 0, 1)), 1e-4f);
}

}  // namespace
}  // namespace colony::test
