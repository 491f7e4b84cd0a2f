// The SDL window that shows the screen: the 40x16 cells painted in the
// 8x16 font, scaled by a whole number, letterboxed in black.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "machine/frontend/screen_picture.h"
#include "machine/window/window_layout.h"

class WindowView {
 public:
  explicit WindowView(const LookColours& colours) : colours_(colours) {}
  ~WindowView() { Close(); }
  WindowView(const WindowView&) = delete;
  WindowView& operator=(const WindowView&) = delete;

  // Opens the window "Gurdo"; false when there is no display.
  bool Open();
  void Close();
  bool IsOpen() const { return window_ != nullptr; }

  // Paints the cells that changed since the last update (and the blinking
  // ones when the phase changed) and shows the picture; nothing when
  // nothing changed. True when it painted.
  bool Update(const uint8_t* screen_memory, bool blink_on);
  // Shows the picture again, as painted: after the window was uncovered or
  // resized.
  void Present();
  void ToggleFullScreen();

  bool ShowsBlinkingCells() const { return blinking_cells_ > 0; }
  const uint32_t* Picture() const { return picture_.data(); }
  // The window's whole output as shown, for the tests: 0xAARRGGBB pixels.
  bool ReadOutput(std::vector<uint32_t>& pixels, int& width, int& height);
  PictureRect Placement();
  SDL_Window* Window() const { return window_; }

 private:
  void Draw();

  LookColours colours_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool video_started_ = false;
  bool painted_ = false;  // the picture holds a whole screen
  bool shown_blink_on_ = true;
  int blinking_cells_ = 0;
  uint8_t shown_cells_[kWindowRows][kWindowColumns][2] = {};
  std::vector<uint32_t> picture_ = std::vector<uint32_t>(kPictureWidth * kPictureHeight, 0);
};
