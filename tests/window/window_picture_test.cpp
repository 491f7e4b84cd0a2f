// The window's picture, cell by cell, against screen memory: the title, a
// four-player board and the calculator as the program draws them, shown
// through SDL's offscreen video driver (a resized window on a private X
// display) and read back from the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frontends/window/window_view.h"
#include "pc/pixels/pc_font.h"
#include "pc/sim/sim_script.h"
#include "pc/text/monochrome_look.h"
#include "support/run_sim.h"
#include "support/temp_dir.h"
#include "x_display.h"

namespace {

constexpr LookColours kGrey{0xFF000000, 0xFFAAAAAA, 0xFFFFFFFF};
constexpr uint32_t kBlack = 0xFF000000;

// The screen memory the program shows at the end of a gurdo-sim script.
std::vector<uint8_t> ScreenAfter(const std::string& script) {
  ScopedTempDir dir;
  std::vector<uint8_t> screen(kScreenBytes, 0);
  EXPECT_TRUE(ScreenFromRawDump(RunScript(script + "raw\n").out, screen.data()));
  return screen;
}

// The colour a pixel of a cell must have, worked out from the font and
// the monochrome look alone.
uint32_t ExpectedPixel(uint8_t character, uint8_t attribute, bool blink_on, int x, int y) {
  const CellLook look = MonochromeLook(character, attribute, blink_on);
  const bool lit = (PcFont[look.character][y] & (0x80 >> x)) != 0 ||
                   (look.underline && y == kGlyphHeight - 1);
  const uint32_t ink = look.bright ? kGrey.bright : kGrey.normal;
  if (look.reverse) return lit ? kGrey.dark : ink;
  return lit ? ink : kGrey.dark;
}

// The way the view took into its window, as SDL tells it: a renderer of the
// window's own, or else the window's surface.
WindowDrawing DrawingOf(SDL_Window* window) {
  return SDL_GetRenderer(window) != nullptr ? WindowDrawing::kRenderer : WindowDrawing::kSurface;
}

// The window's whole output as last shown: 0xAARRGGBB pixels. SDL's software
// renderer, the one these tests ask for, keeps the frame it showed.
bool ReadOutput(SDL_Window* window, std::vector<uint32_t>& pixels, int& width, int& height) {
  if (SDL_Renderer* renderer = SDL_GetRenderer(window)) {
    SDL_GetRendererOutputSize(renderer, &width, &height);
    pixels.assign(static_cast<size_t>(width) * height, 0);
    return SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                width * 4) == 0;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return false;
  width = surface->w;
  height = surface->h;
  pixels.assign(static_cast<size_t>(width) * height, 0);
  return SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                           SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) == 0;
}

// Both ways into the window: a renderer's texture, and the window's surface.
class WindowPicture : public testing::TestWithParam<WindowDrawing> {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // SDL's software renderer stands in for a graphics card's (and no
    // OpenGL library is tried and left loaded).
    setenv("SDL_RENDER_DRIVER", "software", 1);
    if (!view_.Open(GetParam())) GTEST_SKIP() << "no offscreen video: " << SDL_GetError();
    ASSERT_EQ(DrawingOf(view_.Window()), GetParam());
  }

  // Every pixel of the window's output: the cells at the picture's scale,
  // black all around. Returns the number of cells that differ.
  int CellsDiffering(const std::vector<uint8_t>& screen, bool blink_on) {
    std::vector<uint32_t> out;
    int width = 0;
    int height = 0;
    EXPECT_TRUE(ReadOutput(view_.Window(), out, width, height)) << SDL_GetError();
    const PictureRect place = PlacePicture(width, height);
    int differing = 0;
    for (int row = 0; row < kWindowRows; ++row) {
      for (int column = 0; column < kWindowColumns; ++column) {
        const uint8_t character = screen[(row * kScreenColumns + column) * 2];
        const uint8_t attribute = screen[(row * kScreenColumns + column) * 2 + 1];
        bool same = true;
        for (int py = 0; py < kGlyphHeight * place.scale && same; ++py) {
          for (int px = 0; px < kGlyphWidth * place.scale && same; ++px) {
            const int ox = place.x + column * kGlyphWidth * place.scale + px;
            const int oy = place.y + row * kGlyphHeight * place.scale + py;
            same = out[oy * width + ox] == ExpectedPixel(character, attribute, blink_on,
                                                          px / place.scale, py / place.scale);
          }
        }
        if (!same) {
          ++differing;
          ADD_FAILURE() << "cell at column " << column << ", row " << row << " (character 0x"
                        << std::hex << int{character} << ", attribute 0x" << int{attribute}
                        << ") is drawn wrong";
        }
      }
    }
    int lit_outside = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool inside = x >= place.x && x < place.x + place.width && y >= place.y &&
                            y < place.y + place.height;
        if (!inside && out[y * width + x] != kBlack) ++lit_outside;
      }
    }
    EXPECT_EQ(lit_outside, 0) << "pixels outside the picture must stay black";
    return differing;
  }

  WindowView view_{kGrey};
};

struct ScreenCase {
  const char* what;
  const char* script;
};

const ScreenCase kScreens[] = {
    {"the title and menu", "wait 40\n"},
    {"a four-player board", "wait 30\ntype {right}{right}{right}{right}\\r\nwait 100\n"},
    {"the calculator", "wait 30\ntype \\r\nwait 30\ntype 12\\r3+\nwait 10\n"},
};

TEST_P(WindowPicture, ScreensCellByCellInBothBlinkPhases) {
  for (const ScreenCase& c : kScreens) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> screen = ScreenAfter(c.script);
    view_.Update(screen.data(), true);
    EXPECT_EQ(CellsDiffering(screen, true), 0);
    view_.Update(screen.data(), false);
    EXPECT_EQ(CellsDiffering(screen, false), 0);
  }
}

// The attributes the program uses, each in a cell of its own, in both
// phases: hidden, normal, bright, underline, reverse, blinking.
TEST_P(WindowPicture, EveryAttributeInBothBlinkPhases) {
  std::vector<uint8_t> screen(kScreenBytes, 0);
  const uint8_t attributes[] = {0x00, 0x07, 0x0F, 0x01, 0x09, 0x70, 0x87, 0xF0, 0x81, 0x8F};
  int column = 0;
  for (const uint8_t attribute : attributes) {
    for (const uint8_t character : {uint8_t{'g'}, uint8_t{0xDB}, uint8_t{' '}, uint8_t{0xC4}}) {
      screen[column * 2] = character;
      screen[column * 2 + 1] = attribute;
      ++column;
    }
  }
  for (const bool blink_on : {true, false, true}) {
    SCOPED_TRACE(blink_on ? "blink on" : "blink off");
    view_.Update(screen.data(), blink_on);
    EXPECT_EQ(CellsDiffering(screen, blink_on), 0);
  }
}

// The picture is painted and shown only when a cell or, with blinking
// cells on the screen, the blink phase changed.
TEST_P(WindowPicture, PaintsOnlyWhenSomethingChanged) {
  std::vector<uint8_t> screen(kScreenBytes, 0);
  screen[0] = 'A';
  screen[1] = 0x07;
  EXPECT_TRUE(view_.Update(screen.data(), true));
  EXPECT_FALSE(view_.Update(screen.data(), true));
  EXPECT_FALSE(view_.Update(screen.data(), false)) << "nothing blinks";
  EXPECT_FALSE(view_.ShowsBlinkingCells());
  screen[2 * 5] = 'B';
  screen[2 * 5 + 1] = 0x87;
  EXPECT_TRUE(view_.Update(screen.data(), false));
  EXPECT_TRUE(view_.ShowsBlinkingCells());
  EXPECT_TRUE(view_.Update(screen.data(), true)) << "the blinking cell shows again";
  EXPECT_EQ(CellsDiffering(screen, true), 0);
  screen[(kScreenColumns * 20) * 2] = 'C';  // below the window: not shown
  EXPECT_FALSE(view_.Update(screen.data(), true));
}

// A window of another shape keeps the largest whole scale that fits,
// centred, black around. On a private X display: SDL's offscreen driver
// keeps a resized window's renderer drawing into its first surface.
class ResizedWindowPicture : public WindowPicture {
 protected:
  void SetUp() override {
    if (!x_.Start()) GTEST_SKIP() << "Xvfb is not installed";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    ASSERT_TRUE(view_.Open(GetParam())) << SDL_GetError();
    ASSERT_EQ(DrawingOf(view_.Window()), GetParam());
  }
  void TearDown() override { view_.Close(); }

  // Waits for the X server to take the new size and SDL to hear of it.
  bool ResizeTo(int width, int height) {
    SDL_SetWindowSize(view_.Window(), width, height);
    for (int look = 0; look < 500; ++look) {
      SDL_PumpEvents();
      int shown_width = 0;
      int shown_height = 0;
      SDL_GetWindowSize(view_.Window(), &shown_width, &shown_height);
      if (shown_width == width && shown_height == height) return true;
      SDL_Delay(10);
    }
    return false;
  }

  XDisplay x_;
};

TEST_P(ResizedWindowPicture, KeepsAWholeScaleBlackAround) {
  std::vector<uint8_t> screen(kScreenBytes, 0);
  for (int i = 0; i < kWindowColumns; ++i) {
    screen[i * 2] = 0xDB;
    screen[i * 2 + 1] = 0x07;
  }
  view_.Update(screen.data(), true);
  for (const auto& size : {std::pair{700, 900}, std::pair{1000, 520}, std::pair{330, 300}}) {
    const int width = size.first;
    const int height = size.second;
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    ASSERT_TRUE(ResizeTo(width, height));
    view_.Present();  // as the machine does on the window's resize event
    std::vector<uint32_t> out;
    int shown_width = 0;
    int shown_height = 0;
    ASSERT_TRUE(ReadOutput(view_.Window(), out, shown_width, shown_height));
    ASSERT_EQ(shown_width, width);
    ASSERT_EQ(shown_height, height);
    EXPECT_EQ(CellsDiffering(screen, true), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Drawings, ResizedWindowPicture,
                         testing::Values(WindowDrawing::kRenderer, WindowDrawing::kSurface),
                         [](const testing::TestParamInfo<WindowDrawing>& drawing) {
                           return drawing.param == WindowDrawing::kRenderer ? "Renderer" : "Surface";
                         });

INSTANTIATE_TEST_SUITE_P(Drawings, WindowPicture,
                         testing::Values(WindowDrawing::kRenderer, WindowDrawing::kSurface),
                         [](const testing::TestParamInfo<WindowDrawing>& drawing) {
                           return drawing.param == WindowDrawing::kRenderer ? "Renderer" : "Surface";
                         });

}  // namespace
