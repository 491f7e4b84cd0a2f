// The window on a laptop's screen under a real window manager: it opens
// whole on the screen, title bar and all, at the largest whole scale that
// fits. With GURDO_TEST_PHOTO_DIR set, each screen is photographed there
// (screen-WIDTHxHEIGHT.ppm).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "real_window.h"

namespace {

struct Screen {
  int width, height;
};

void PrintTo(const Screen& screen, std::ostream* out) {
  *out << screen.width << "x" << screen.height;
}

// The screen as a binary PPM, for a person to look at.
void Photograph(XDisplay& x, const Screen& screen) {
  const char* folder = std::getenv("GURDO_TEST_PHOTO_DIR");
  if (folder == nullptr || folder[0] == '\0') return;
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(x.CaptureScreen(pixels, width, height));
  std::ofstream out(std::string(folder) + "/screen-" + std::to_string(screen.width) + "x" +
                        std::to_string(screen.height) + ".ppm",
                    std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  for (const uint32_t pixel : pixels) {
    const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8),
                         static_cast<char>(pixel)};
    out.write(rgb, 3);
  }
}

class LaptopScreen : public RealWindow, public testing::WithParamInterface<Screen> {
 protected:
  void SetUp() override {
    if (!StartDisplay(GetParam().width, GetParam().height)) GTEST_SKIP() << "Xvfb is not installed";
    if (!x_.StartWindowManager()) GTEST_SKIP() << "openbox is not installed";
    ASSERT_TRUE(x_.WaitForWindowManager(kGenerousWaitMs)) << "openbox does not answer requests";
  }
};

TEST_P(LaptopScreen, TheWindowOpensWholeOnTheScreenAtTheLargestScaleThatFits) {
  const Screen screen = GetParam();
  ASSERT_NO_FATAL_FAILURE(Launch());
  XDisplay::Rect frame{};
  XDisplay::Rect inside{};
  int scale = 0;
  int frame_width = 0;
  int frame_height = 0;
  bool larger_fits = false;
  // The window opens at a scale that allows for a tall frame and grows once
  // the window manager has said how large its frame is: settled when the
  // window manager has framed it, at a whole scale, on the screen frame and
  // all, and the next scale up, frame and all, would not fit (or is past
  // the default).
  const auto settled = [&] {
    frame = x_.PlaceOf(x_.FrameOf(window_));
    inside = x_.PlaceOf(window_);
    scale = inside.width / kPictureWidth;
    frame_width = frame.width - inside.width;
    frame_height = frame.height - inside.height;
    larger_fits = kPictureWidth * (scale + 1) + frame_width <= screen.width &&
                  kPictureHeight * (scale + 1) + frame_height <= screen.height;
    return scale >= 1 && inside.width == kPictureWidth * scale &&
           inside.height == kPictureHeight * scale && frame.x >= 0 && frame.y >= 0 &&
           frame.x + frame.width <= screen.width && frame.y + frame.height <= screen.height &&
           frame_height > 0 && (scale == kDefaultScale || !larger_fits);
  };
  const bool on_screen = WaitUntil(settled);
  Photograph(x_, screen);
  const std::string where = "frame at " + std::to_string(frame.x) + "," + std::to_string(frame.y) +
                            " " + std::to_string(frame.width) + "x" +
                            std::to_string(frame.height) + ", window " +
                            std::to_string(inside.width) + "x" + std::to_string(inside.height);
  ASSERT_TRUE(on_screen) << where;
  // The frame's height is a title bar's, above the window.
  EXPECT_GT(inside.y, frame.y) << where;
  // The whole menu shows, down to the bottom rows where its questions are
  // asked.
  const std::vector<uint8_t> menu = SimulatedScreen("wait 40\n");
  EXPECT_TRUE(WaitUntil([&] { return Shows(menu, 0, kWindowRows - 1); })) << where;
  Keys({"Escape"});
  EXPECT_EQ(ExitCode(), 1);
}

const Screen kLaptopScreens[] = {{1366, 768}, {1280, 800}};

INSTANTIATE_TEST_SUITE_P(Screens, LaptopScreen, testing::ValuesIn(kLaptopScreens),
                         [](const testing::TestParamInfo<Screen>& row) {
                           return std::to_string(row.param.width) + "x" +
                                  std::to_string(row.param.height);
                         });

}  // namespace
