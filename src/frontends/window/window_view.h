// The SDL window that shows the screen: the 40x16 cells painted in the
// 8x16 font, scaled by a whole number, letterboxed in black.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontends/room/qr_code.h"
#include "frontends/window/window_layout.h"
#include "pc/pixels/screen_picture.h"
#include "pc/text/changed_cells.h"

// How the picture reaches the window: through a renderer's texture, a whole
// frame at a time, or straight into the window's own pixels, a changed cell
// at a time.
enum class WindowDrawing { kChoose, kRenderer, kSurface };

class WindowView {
 public:
  explicit WindowView(const LookColours& colours) : colours_(colours) {}
  ~WindowView() { Close(); }
  WindowView(const WindowView&) = delete;
  WindowView& operator=(const WindowView&) = delete;

  // Opens the window, titled "Gurdo" or as set; false when there is no display. kChoose takes
  // the surface, except on Wayland.
  bool Open(WindowDrawing drawing = WindowDrawing::kChoose);
  void Close();
  bool IsOpen() const { return window_ != nullptr; }
  // The window's title, now and when it opens; set only when it changes.
  void SetTitle(const std::string& title);
  // The room's sign below the picture: its lines and what its QR code
  // carries (empty for none). Given before the window opens, the window
  // opens taller for it; a change shows at once.
  void SetSign(const std::vector<std::string>& lines, const std::string& qr_text);
  // `gone` (which does not return) is called when a window opened after
  // this turns out to have been destroyed from outside, or its display went
  // away; until it is closed. CheckStillThere asks, after the window was
  // hidden.
  void EndWhenGone(void (*gone)()) { gone_ = gone; }
  void CheckStillThere();

  // Paints the cells that changed since the last update (and the blinking
  // ones when the phase changed) and shows them; nothing when nothing
  // changed. True when it painted.
  bool Update(const uint8_t* screen_memory, bool blink_on);
  // Shows the whole picture again, as painted: after the window was
  // uncovered or resized.
  void Present();
  // Full screen and back: asked of the window manager, or without one the
  // window itself filling the screen.
  void ToggleFullScreen();

  bool ShowsBlinkingCells() const { return cells_.ShowsBlinkingCells(); }
  SDL_Window* Window() const { return window_; }

 private:
  PictureRect Placement();
  // The window's size and place for the frame the window manager gave it.
  void FitInside(const SDL_Rect& usable, int scale);
  void DrawWithRenderer();
  // Copies cells of the picture, scaled, into the window's surface: the
  // columns first..last of one row.
  void CopyCellsToSurface(SDL_Surface* surface, const PictureRect& place, int row, int first,
                          int last);
  void PresentSurface();
  // The sign's pixels for a sign of that size, painted anew only when it
  // or its size changed.
  const std::vector<uint32_t>& SignPixels(const PictureRect& sign);
  void CopySignToSurface(SDL_Surface* surface, const PictureRect& sign);
  void DrawSignWithRenderer(const PictureRect& sign);

  LookColours colours_;
  std::string title_ = "Gurdo";
  void (*gone_)() = nullptr;
  WindowDrawing drawing_ = WindowDrawing::kChoose;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool video_started_ = false;
  bool painted_ = false;  // the picture holds a whole screen
  bool fills_screen_ = false;  // full screen of its own, without a window manager
  SDL_Rect place_before_full_screen_{};
  ChangedCells cells_;
  bool with_sign_ = false;
  std::vector<std::string> sign_lines_;
  std::string sign_qr_text_;
  QrCode sign_qr_;
  bool sign_painted_ = false;  // sign_pixels_ hold the sign at sign_size_
  SDL_Rect sign_size_{};
  std::vector<uint32_t> sign_pixels_;
  SDL_Texture* sign_texture_ = nullptr;
  std::vector<uint32_t> picture_ = std::vector<uint32_t>(kPictureWidth * kPictureHeight, 0);
};
