// Texture registration by name: lookup order, case folding, variants,
// corrupt files, reload and lifecycle, over the recording backend.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/builtin_resources.h"
#include "engine/core/game_message_window.h"
#include "engine/control/game_control_base.h"
#include "engine/core/tarvik_math.h"
#include "engine/core/game_message_window.h"
#include "engine/render/game_render.h"
#include "platform/gfx/image_io.h"
#include "tests/support/recording_backend.h"

namespace fs = std::filesystem;

namespace {

// Writes a solid w x h RGBA PNG.
void WritePng(const fs::path& path, uint32_t rgba, int w = 4, int h = 4) {
  // Creates missing parents first, so a path such as data/rock_n.png needs no setup by the caller.
  // A failed ASSERT in here returns from this helper only; the calling test carries on.
  fs::create_directories(path.parent_path());
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(s, nullptr);
  auto* px = static_cast<unsigned char*>(s->pixels);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Rows are stepped by pitch rather than w * 4, because a surface may pad its rows.
      unsigned char* p = px + y * s->pitch + x * 4;
      // The colour is unpacked from the top byte down: 0x123456FF gives the bytes 12, 34, 56, FF.
      // RGBA32 names a byte order, so p[0] is red on either endianness.
      p[0] = static_cast<unsigned char>(rgba >> 24);
      p[1] = static_cast<unsigned char>(rgba >> 16);
      p[2] = static_cast<unsigned char>(rgba >> 8);
      p[3] = static_cast<unsigned char>(rgba);
    }
  }
  ASSERT_EQ(IMG_SavePNG(s, path.string().c_str()), 0);
  SDL_FreeSurface(s);
}

// Gives each test a device over a recording backend, an initialised GameRender and an empty
// temporary folder as the working directory, so bare file names resolve there.
struct TextureFixture : ::testing::Test {
  fs::path dir;
  fs::path oldCwd;
  // Owned by the device, which takes it through the unique_ptr below; this raw pointer is only for
  // inspection. It must stay declared before device, whose initialiser reads it.
  RecordingBackend* rec = new RecordingBackend;
  gfx::Device device{std::unique_ptr<gfx::DeviceBackend>(rec), 64, 64};
  std::unique_ptr<GameRender> render;

  void SetUp() override {
    // Misuse must not end the process, since the lifecycle test reads MisuseCount() afterwards.
    device.SetAbortOnMisuse(false);
    TarvikMath::angleFromXAxis = false;
    // The process id and test name keep tests that run at the same time out of each other's
    // folders.
    dir = fs::temp_directory_path() /
          ("gfx_tex_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    oldCwd = fs::current_path();
    fs::current_path(dir);
    // Set before InitDeviceObjects, which acts on this global. The shader test turns it on itself
    // and initialises again.
    g_normalMappingEnable = false;
    render = std::make_unique<GameRender>(&device);
    render->InitDeviceObjects();
  }
  void TearDown() override {
    // The render core goes while the device it points to is still alive.
    render.reset();
    // Leave the folder before it is deleted; the working directory belongs to the whole process.
    fs::current_path(oldCwd);
    fs::remove_all(dir);
    g_normalMappingEnable = true;
  }

  // The first pixel of the image a slot holds, as 0xRRGGBBAA.
  uint32_t PixelOf(gfx::Texture t) {
    // EXPECT plus an early return, because ASSERT macros cannot be used in a function that returns
    // a value. Failures yield 0.
    EXPECT_TRUE(t);
    if (!t) return 0;
    // Draw with it to reach the backend id through the device.
    device.SetTexture(0, t);
    // Earlier draws are dropped so that draws[0] below is the one made here.
    rec->ClearRecords();
    render->DrawTexturedPrimitive(Color(1, 1, 1, 1), gfx::Mat4::Identity(), t, render->quad.buffer, 2,
                                  gfx::PrimitiveType::TriangleStrip, sizeof(UnitVertex), gfx::kFvfUnitVertex);
    EXPECT_EQ(rec->draws.size(), 1u);
    if (rec->draws.empty()) return 0;
    const RecordingBackend::TextureInfo* info = rec->Texture(rec->draws[0].state.textures[0]);
    if (!info || info->rgba.size() < 4) return 0;
    // Packs the bytes in the layout WritePng takes, so a test can compare the result with the very
    // constant it wrote.
    return (uint32_t(info->rgba[0]) << 24) | (uint32_t(info->rgba[1]) << 16) | (uint32_t(info->rgba[2]) << 8) |
           info->rgba[3];
  }
};

TEST_F(TextureFixture, LookupOrderAndSlotNames) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, uint32_t>> files;
    uint32_t expectPixel;
    const char* expectSlotName;
  };
  const Case cases[] = {
      {"smoke",
       {{"smoke.png", 0xFF0000FF}, {"smoke.jpg", 0x00FF00FF}, {"data/smoke.png", 0x0000FFFF}},
       0xFF0000FF,
       "smoke"},
      {"only_data", {{"data/only_data.png", 0x0000FFFF}}, 0x0000FFFF, "data/only_data"},
      // A file of another case is found before the next candidate.
      {"fold", {{"Fold.PNG", 0xFF0000FF}, {"data/fold.png", 0x0000FFFF}}, 0xFF0000FF, "fold"},
      // Exact case wins over a folded match.
      {"Exact", {{"exact.png", 0x00FF00FF}, {"Exact.png", 0xFF0000FF}}, 0xFF0000FF, "Exact"},
  };
  int id = 1;
  for (const Case& c : cases) {
    for (const auto& [file, pixel] : c.files) {
      if (std::string(file).ends_with(".jpg")) {
        gfx::Image img;  // JPEG: an RGB file standing in for the .jpg candidate
        // The JPEG is mid grey whatever colour the table gives. That still differs from the red
        // expected of smoke.png, so a wrong pick would show.
        std::vector<unsigned char> rgba(4 * 4 * 4, 0x80);
        ASSERT_TRUE(gfx::SaveImageRgb(file, 4, 4, rgba.data(), gfx::ImageFormat::Jpeg));
      } else {
        WritePng(dir / file, pixel);
      }
    }
    render->ReleaseTextures();  // a new registration pass sees the new files
    EXPECT_TRUE(render->LoadTexture(c.name, id));
    EXPECT_EQ(PixelOf(render->GetTexture(id)), c.expectPixel) << c.name;
    EXPECT_EQ(render->diffuseTextures[id].name, c.expectSlotName) << c.name;
    ++id;
  }
}

TEST_F(TextureFixture, BuiltInImagesComeLastAndAnyCaseFindsThem) {
  std::string name;
  // Takes the first top-level PNG in the built-in table, so the test depends on no particular
  // image. The size check rules out a bare ".png", whose stem would be empty.
  for (const BuiltinResource& r : AllBuiltinResources()) {
    const std::string n = r.name;
    if (n.size() > 4 && n.ends_with(".png") && n.find('/') == std::string::npos) {
      name = n.substr(0, n.size() - 4);
      break;
    }
  }
  if (name.empty()) GTEST_SKIP() << "no built-in image";
  std::string upper = name;
  // The cast to unsigned char matters: toupper is undefined for negative char values.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  render->LoadTexture(upper, 1);
  EXPECT_TRUE(render->GetTexture(1));
  EXPECT_EQ(render->diffuseTextures[1].name, upper);
  EXPECT_TRUE(render->diffuseTextures[1].builtin);

  // The same name now also exists under data/, which must win over the built-in copy and clear the
  // builtin flag.
  WritePng(dir / "data" / (name + ".png"), 0x123456FF);
  render->ReleaseTextures();
  render->LoadTexture(name, 1);
  EXPECT_EQ(render->diffuseTextures[1].name, "data/" + name);
  EXPECT_EQ(PixelOf(render->GetTexture(1)), 0x123456FFu);
  EXPECT_FALSE(render->diffuseTextures[1].builtin);
}

// A JPEG in the first folder beats a PNG in data/, so the folder ranks above the file type. The
// "smoke" case covers PNG before JPEG within one folder.
TEST_F(TextureFixture, JpegIsUsedOnlyWithoutAPngInTheSameFolder) {
  std::vector<unsigned char> rgba(4 * 4 * 4, 0);
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 255;  // red
  ASSERT_TRUE(gfx::SaveImageRgb("photo.jpg", 4, 4, rgba.data(), gfx::ImageFormat::Jpeg));
  WritePng(dir / "data/photo.png", 0x0000FFFF);
  render->LoadTexture("photo", 3);
  EXPECT_EQ(render->diffuseTextures[3].name, "photo");
  // The shift leaves the red byte. JPEG is lossy, so the test asks for more than 200 instead of
  // exactly 255.
  EXPECT_GT(PixelOf(render->GetTexture(3)) >> 24, 200u);
}

// LoadTexture returns true throughout, even for a missing name, so its result does not tell
// whether an image was found; GetTexture does.
TEST_F(TextureFixture, BadFilesFallThroughAndNeverCrash) {
  // Truncated PNG locally, a good one under data/.
  WritePng(dir / "full.png", 0x00FF00FF);
  {
    std::ifstream in(dir / "full.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The temporary stream is destroyed at the semicolon, which flushes and closes the file before
    // anything loads it.
    std::ofstream(dir / "broken.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  WritePng(dir / "data/broken.png", 0x0000FFFF);
  std::ofstream(dir / "garbage.png") << "not an image";
  fs::create_directories(dir / "folder.png");  // not a regular file

  EXPECT_TRUE(render->LoadTexture("broken", 1));
  EXPECT_EQ(render->diffuseTextures[1].name, "data/broken");
  EXPECT_TRUE(render->LoadTexture("garbage", 2));
  EXPECT_FALSE(render->GetTexture(2));
  EXPECT_TRUE(render->LoadTexture("folder", 3));
  EXPECT_FALSE(render->GetTexture(3));
  EXPECT_TRUE(render->LoadTexture("missing", 4));
  EXPECT_FALSE(render->GetTexture(4));
  EXPECT_TRUE(render->diffuseTextures[4].name.empty());

  // A device that cannot create the texture counts as not found.
  device.FailAll(gfx::FailOp::CreateTexture);
  // full.png is intact, so only the device's refusal can leave this slot empty.
  EXPECT_TRUE(render->LoadTexture("full", 5));
  EXPECT_FALSE(render->GetTexture(5));
}

// A local image that cannot be used is named in one red line with the
// reason; the file stays as it is and the next candidate (here data/) loads.
TEST_F(TextureFixture, UnusableLocalImagesSaySoAndTheNextCandidateLoads) {
  // Written only to obtain valid PNG bytes for the table, then removed.
  WritePng(dir / "good.png", 0x00FF00FF);
  std::string png;
  {
    std::ifstream in(dir / "good.png", std::ios::binary);
    png.assign((std::istreambuf_iterator<char>(in)), {});
  }
  fs::remove(dir / "good.png");
  // Each row puts bytes into file and expects reason in the message. The JPEG row passes its
  // length of 10 explicitly, since its fifth byte is zero and would otherwise end the string after
  // four.
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    const char* reason;
    bool deviceRefuses = false;
  } cases[] = {
      {"zero bytes", "tex.png", "", "empty"},
      {"a truncated PNG", "tex.png", png.substr(0, png.size() / 2), "truncated or damaged"},
      {"text named .png", "tex.png", "just some notes\n", "not a PNG or JPEG image"},
      {"a truncated JPEG", "tex.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), "truncated or damaged"},
      {"found in any case", "TEX.PNG", "text", "not a PNG or JPEG image"},
      {"more than the device takes", "tex.png", png, "the device refused a texture of 4 x 4 pixels", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Frees id 1; a slot still in use would keep its old texture and ignore the new registration.
    render->ReleaseTextures();
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    std::ofstream(dir / c.file, std::ios::binary) << c.bytes;
    WritePng(dir / "data/tex.png", 0x0000FFFF);
    // The message window is a singleton that outlives the cases, so only lines added after this
    // index are examined.
    const std::size_t before = GameMessageWindow::GetInstance().GetLines().size();
    // Fails just the first creation, the one for tex.png. The second, for data/tex.png, succeeds;
    // FailAll would have left the slot empty.
    if (c.deviceRefuses) device.FailNth(gfx::FailOp::CreateTexture, 1);
    EXPECT_TRUE(render->LoadTexture("tex", 1));
    device.ClearFailures();
    EXPECT_EQ(render->diffuseTextures[1].name, "data/tex");
    std::vector<std::string> red;
    const auto& lines = GameMessageWindow::GetInstance().GetLines();
    for (std::size_t i = before; i < lines.size(); ++i) {
      // A green component of zero is what marks a line as red here.
      if (lines[i].color.g == 0.0f) red.push_back(lines[i].text);
    }
    ASSERT_EQ(red.size(), 1u);
    // The message gives the name as spelled on disk, so the any-case row expects TEX.PNG although
    // "tex" was requested.
    EXPECT_EQ(red[0], std::string("Could not use local file \"") + c.file + "\": " + c.reason + ".");
    std::ifstream in(dir / c.file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), c.bytes);
  }
}

// The suffixes _e, _n and _s are each looked up on their own. An emissive image loads without a
// diffuse one, and rock takes its normal map from data/ while its diffuse image is local.
TEST_F(TextureFixture, VariantsAreFoundWithoutTheDiffuseImage) {
  WritePng(dir / "glow_e.png", 0xFFFF00FF);
  WritePng(dir / "rock.png", 0x808080FF);
  WritePng(dir / "data/rock_n.png", 0x8080FFFF);
  WritePng(dir / "rock_s.png", 0xFFFFFFFF);
  render->LoadTexture("glow", 7);
  EXPECT_FALSE(render->GetTexture(7));
  EXPECT_TRUE(render->GetEmissiveTexture(7));
  EXPECT_FALSE(render->GetNormalTexture(7));
  render->LoadTexture("rock", 8);
  EXPECT_TRUE(render->GetTexture(8));
  EXPECT_EQ(render->normalTextures[8].name, "data/rock_n");
  EXPECT_TRUE(render->GetSpecularTexture(8));
  EXPECT_FALSE(render->GetEmissiveTexture(8));
}

TEST_F(TextureFixture, SecondRegistrationKeepsTheFirstUntilReleased) {
  WritePng(dir / "a.png", 0xFF0000FF);
  WritePng(dir / "b.png", 0x00FF00FF);
  render->LoadTexture("a", 9);
  // Returns true although the request for "b" is ignored, because id 9 is taken.
  EXPECT_TRUE(render->LoadTexture("b", 9));
  EXPECT_EQ(render->diffuseTextures[9].name, "a");
  EXPECT_EQ(PixelOf(render->GetTexture(9)), 0xFF0000FFu);

  // An edited file takes effect after a release and a new registration.
  WritePng(dir / "a.png", 0x0000FFFF);
  render->ReleaseTextures();
  EXPECT_FALSE(render->GetTexture(9));
  render->LoadTexture("a", 9);
  EXPECT_EQ(PixelOf(render->GetTexture(9)), 0x0000FFFFu);
}

// Ids that are too large or negative are tolerated: loading reports true, lookup gives no texture,
// and drawing falls back to plain white while badIdCount rises.
TEST_F(TextureFixture, IdsOutsideTheTableAreEmptySlots) {
  WritePng(dir / "x.png", 0xFF0000FF);
  EXPECT_TRUE(render->LoadTexture("x", 5000));
  EXPECT_TRUE(render->LoadTexture("x", -1));
  EXPECT_FALSE(render->GetTexture(5000));
  rec->ClearRecords();
  render->DrawQuad(XForm2(0, 0, 0), Vector2(1, 1), Color(1, 0, 0, 1), 5000);
  // The batch is flushed before the recorded draws are inspected.
  render->FlushQuads();
  ASSERT_EQ(rec->draws.size(), 1u);
  const RecordingBackend::TextureInfo* t = rec->Texture(rec->draws[0].state.textures[0]);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rgba, (std::vector<unsigned char>{255, 255, 255, 255}));  // untextured = white
  EXPECT_GT(render->badIdCount, 0);
}

TEST_F(TextureFixture, LifecycleReleasesEverythingAndFailuresAreSurvived) {
  // Counted after SetUp has initialised the render core, so textures that already exist are not
  // mistaken for leaks.
  const int baseTextures = device.LiveCount(gfx::ResourceKind::Texture);
  WritePng(dir / "t.png", 0xFF0000FF);
  WritePng(dir / "t_e.png", 0xFF0000FF);
  for (int cycle = 0; cycle < 3; ++cycle) {
    // In the first cycle this runs on top of SetUp's initialisation. The count of 6 vertex buffers
    // below shows that the old ones are replaced, not added to.
    render->InitDeviceObjects();
    render->LoadTexture("t", 1);
    EXPECT_EQ(device.LiveCount(gfx::ResourceKind::VertexBuffer), 6);
    // The two extra textures are t.png and its emissive variant t_e.png.
    EXPECT_EQ(device.LiveCount(gfx::ResourceKind::Texture), baseTextures + 2);
    render->ReleaseDeviceObjects();
    render->ReleaseDeviceObjects();  // idempotent
    EXPECT_EQ(device.LiveCount(gfx::ResourceKind::VertexBuffer), 0);
    EXPECT_EQ(device.LiveCount(gfx::ResourceKind::Texture), baseTextures);
    EXPECT_FALSE(render->GetEmissiveTexture(1));
  }
  EXPECT_EQ(device.MisuseCount(), 0);

  // Every buffer creation failing leaves a render core that draws nothing.
  device.FailAll(gfx::FailOp::CreateVertexBuffer);
  render->InitDeviceObjects();
  rec->ClearRecords();
  render->DrawQuad(XForm2(0, 0, 0), Vector2(1, 1), Color(1, 1, 1, 1), 0);
  render->AddLineVertex(Vector2(0, 0), 0xFFFFFFFFu);
  render->AddLineVertex(Vector2(1, 0), 0xFFFFFFFFu);
  render->FlushLines();
  EXPECT_TRUE(rec->draws.empty());
  // The count returns to zero even though nothing was drawn, so vertices do not pile up while
  // buffers are missing.
  EXPECT_EQ(render->lineCount, 0);
  device.ClearFailures();

  // A failed lock drops the batch.
  render->InitDeviceObjects();
  // Armed after InitDeviceObjects, so that no lock made during setup can use up the single
  // failure.
  device.FailNth(gfx::FailOp::Lock, 1);
  render->AddLineVertex(Vector2(0, 0), 0xFFFFFFFFu);
  render->AddLineVertex(Vector2(1, 0), 0xFFFFFFFFu);
  render->FlushLines();
  EXPECT_TRUE(rec->draws.empty());
  EXPECT_EQ(render->lineCount, 0);
  EXPECT_EQ(device.MisuseCount(), 0);
}

// Without a local file the built-in copy loads silently; a local file wins
// with its message; when neither compiles normal mapping switches off.
TEST_F(TextureFixture, NormalMapShaderComesFromTheFolderOrTheBuiltInCopy) {
  // Must be set before InitDeviceObjects, since SetUp initialised with it off.
  g_normalMappingEnable = true;
  render->InitDeviceObjects();  // no normalMapShader.psh in the folder
  EXPECT_TRUE(g_normalMappingEnable);
  EXPECT_TRUE(render->normalMapShader);
  EXPECT_EQ(device.LiveCount(gfx::ResourceKind::PixelShader), 1);

  std::ofstream("normalMapShader.psh") << "uniform mat4 transformMatrix;\nuniform vec4 diffuseColor;\n"
                                          "vec4 ps_main() { return diffuseColor; }\n";
  // Cleared so that the last line checked below comes from this initialisation.
  GameMessageWindow::GetInstance().Clear();
  render->InitDeviceObjects();
  EXPECT_TRUE(g_normalMappingEnable);
  EXPECT_TRUE(render->normalMapShader);
  ASSERT_FALSE(GameMessageWindow::GetInstance().GetLines().empty());
  EXPECT_EQ(GameMessageWindow::GetInstance().GetLines().back().text,
            "Loaded local pixel shader \"normalMapShader.psh\"");
  EXPECT_EQ(device.LiveCount(gfx::ResourceKind::PixelShader), 1);
  render->InitDeviceObjects();  // again: the old shader is not leaked
  EXPECT_EQ(device.LiveCount(gfx::ResourceKind::PixelShader), 1);

  std::ofstream("normalMapShader.psh") << "SYNTAX_ERROR\n";  // a broken local file: the built-in copy
  render->InitDeviceObjects();
  EXPECT_TRUE(render->normalMapShader);

  // Refuses the local shader and the built-in copy alike, the one case here where
  // InitDeviceObjects turns the global flag off. TearDown sets it back to true.
  device.FailAll(gfx::FailOp::LoadPixelShader);
  render->InitDeviceObjects();
  device.ClearFailures();
  EXPECT_FALSE(g_normalMappingEnable);
  EXPECT_FALSE(render->normalMapShader);
}

TEST_F(TextureFixture, DefaultFilteringSetsSamplerZeroOnly) {
  const bool saved = g_usePointFiltering;
  // Sampler 1 gets a value that the linear pass would overwrite if it touched more than sampler 0;
  // it is checked at the end.
  device.SetSamplerState(1, gfx::SamplerState::MinFilter, gfx::kFilterPoint);
  g_usePointFiltering = true;
  render->SetDefaultFiltering();
  EXPECT_EQ(device.GetSamplerState(0, gfx::SamplerState::MinFilter), gfx::kFilterPoint);
  EXPECT_EQ(device.GetSamplerState(0, gfx::SamplerState::MagFilter), gfx::kFilterPoint);
  EXPECT_EQ(device.GetSamplerState(0, gfx::SamplerState::MipFilter), gfx::kFilterNone);
  g_usePointFiltering = false;
  render->SetDefaultFiltering();
  EXPECT_EQ(device.GetSamplerState(0, gfx::SamplerState::MinFilter), gfx::kFilterLinear);
  EXPECT_EQ(device.GetSamplerState(0, gfx::SamplerState::MipFilter), gfx::kFilterLinear);
  EXPECT_EQ(device.GetSamplerState(1, gfx::SamplerState::MinFilter), gfx::kFilterPoint);
  // The flag is global, so it is put back for later tests. The EXPECT checks above do not return
  // early, so this line is reached even when they fail.
  g_usePointFiltering = saved;
}

TEST(ImageDecodeTest, DecodesByContentAndRejectsGarbage) {
  const fs::path dir = fs::temp_directory_path() / ("gfx_decode_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // PNG bytes under a .jpg name, so decoding by extension would fail. Unequal sides of 2 and 3
  // would expose swapped dimensions.
  WritePng(dir / "misnamed.jpg", 0x11223344, 2, 3);
  gfx::Image image;
  ASSERT_TRUE(gfx::DecodeImageFile((dir / "misnamed.jpg").string(), &image));
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 3);
  // 0x11223344 must come back as red 0x11 and alpha 0x44. Premultiplied by that alpha, red would
  // be about 4 instead of 17.
  EXPECT_EQ(image.rgba[0], 0x11);
  EXPECT_EQ(image.rgba[3], 0x44);
  // Starts like a PNG, but the second half of the eight-byte signature is wrong.
  const unsigned char junk[8] = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
  EXPECT_FALSE(gfx::DecodeImage(junk, sizeof(junk), &image));
  EXPECT_FALSE(gfx::DecodeImage(nullptr, 0, &image));
  EXPECT_FALSE(gfx::DecodeImageFile((dir / "none.png").string(), &image));
  fs::remove_all(dir);
}

}  // namespace
