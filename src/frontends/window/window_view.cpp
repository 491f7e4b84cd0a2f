// The window, and the picture's way into it: a renderer's texture, or the
// window's surface.
#include "frontends/window/window_view.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "frontends/window/room_sign.h"
#include "frontends/window/window_display.h"
#include "frontends/window/window_x11.h"
#include "pc/text/monochrome_look.h"

namespace {

// Where the window's own pixels are the screen's (X11), changed cells go
// straight into them: a blink costs a few cells, not a frame, and the
// picture shows before any graphics library has started. A Wayland window's
// surface is in points, scaled by the compositor; there a renderer draws the
// output's true pixels, sharp on high-density displays.
bool RendererDrawsBetter() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "wayland") == 0;
}

// SDL falls back on its offscreen driver when no display answers: a window
// nobody sees. That driver serves only where it is asked for by name.
bool ShowsOnADisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return true;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return asked != nullptr && std::strcmp(asked, driver) == 0;
}

bool NoDisplay() {
  SDL_SetError("no display: neither DISPLAY nor WAYLAND_DISPLAY leads to one");
  return false;
}

}  // namespace

bool WindowView::Open(WindowDrawing drawing) {
  if (window_ != nullptr) return true;
  // Unless a driver is asked for by name, SDL tries only those that can
  // reach the display the environment names; with none, nothing is tried.
  const bool drivers_chosen = SDL_getenv("SDL_VIDEODRIVER") == nullptr;
  if (drivers_chosen) {
    const std::string drivers = ReachableVideoDrivers();
    if (drivers.empty()) return NoDisplay();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (!video_started_) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return drivers_chosen ? NoDisplay() : false;
    video_started_ = true;
  }
  if (gone_ != nullptr) EndWhenXWindowGoes(gone_);  // before there is a window to lose
  if (!ShowsOnADisplay()) {
    Close();
    return NoDisplay();
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The surface is the window's own pixels, not a texture of a renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The desktop less its panels; the frame is allowed for until the window
  // manager says how large it is.
  const int shown_height = ShownHeight(with_sign_);
  SDL_Rect usable{0, 0, kPictureWidth * kDefaultScale, shown_height * kDefaultScale};
  SDL_GetDisplayUsableBounds(0, &usable);
  const int scale = StartingScale(usable.w, usable.h, kFrameAllowance, with_sign_);
  window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kPictureWidth * scale, shown_height * scale,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) return false;
  WatchXWindow(window_);
  FitInside(usable, scale);
  SDL_SetWindowMinimumSize(window_, kPictureWidth, shown_height);
  const bool try_renderer = drawing == WindowDrawing::kRenderer ||
                            (drawing == WindowDrawing::kChoose && RendererDrawsBetter());
  if (try_renderer) {
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ != nullptr) {
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, kPictureWidth, kPictureHeight);
      if (texture_ == nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
      }
    }
  }
  drawing_ = renderer_ != nullptr ? WindowDrawing::kRenderer : WindowDrawing::kSurface;
  if ((drawing == WindowDrawing::kRenderer && renderer_ == nullptr) ||
      (drawing_ == WindowDrawing::kSurface && SDL_GetWindowSurface(window_) == nullptr)) {
    Close();
    return false;
  }
  if (texture_ != nullptr) SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  painted_ = false;
  return true;
}

// Once the window manager has framed the window, the frame it gave decides:
// the window takes the largest starting scale at which it and its frame fit
// the usable area, and is centred in it, frame and all, when they would
// reach past its edges. Without a frame reported (no window manager, or
// one that does not say within a moment) the window stays as it opened.
void WindowView::FitInside(const SDL_Rect& usable, int scale) {
  constexpr Uint32 kFrameWaitMs = 300;
  WindowFrame frame{};
  const auto framed = [&] {
    return SDL_GetWindowBordersSize(window_, &frame.top, &frame.left, &frame.bottom,
                                    &frame.right) == 0 &&
           frame.top + frame.left + frame.bottom + frame.right > 0;
  };
  // The frame arrives as an event; the events read meanwhile stay queued.
  if (!FramedByAnXWindowManager(window_)) return;
  const Uint32 start = SDL_GetTicks();
  while (!framed()) {
    if (SDL_GetTicks() - start > kFrameWaitMs) return;
    SDL_PumpEvents();
    SDL_Delay(5);
  }
  const int fitting = StartingScale(usable.w, usable.h, frame, with_sign_);
  const int shown_height = ShownHeight(with_sign_);
  if (fitting != scale) SDL_SetWindowSize(window_, kPictureWidth * fitting, shown_height * fitting);
  const int width = kPictureWidth * fitting + frame.left + frame.right;
  const int height = shown_height * fitting + frame.top + frame.bottom;
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  const bool inside = x - frame.left >= usable.x && y - frame.top >= usable.y &&
                      x - frame.left + width <= usable.x + usable.w &&
                      y - frame.top + height <= usable.y + usable.h;
  if (!inside) {
    SDL_SetWindowPosition(window_, usable.x + std::max(0, (usable.w - width) / 2) + frame.left,
                          usable.y + std::max(0, (usable.h - height) / 2) + frame.top);
  }
}

void WindowView::CheckStillThere() {
  if (window_ != nullptr) CheckXWindow();
}

void WindowView::Close() {
  StopWatchingXWindow();
  if (sign_texture_ != nullptr) SDL_DestroyTexture(sign_texture_);
  sign_texture_ = nullptr;
  sign_painted_ = false;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  fills_screen_ = false;
  if (video_started_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_started_ = false;
  }
}

void WindowView::SetTitle(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  if (window_ != nullptr) SDL_SetWindowTitle(window_, title_.c_str());
}

void WindowView::SetSign(const std::vector<std::string>& lines, const std::string& qr_text) {
  if (lines == sign_lines_ && qr_text == sign_qr_text_) return;
  sign_lines_ = lines;
  if (qr_text != sign_qr_text_) {
    sign_qr_text_ = qr_text;
    sign_qr_ = MakeQrCode(qr_text);
  }
  // The window's shape is decided as it opens.
  if (window_ == nullptr) with_sign_ = !lines.empty();
  sign_painted_ = false;
  if (with_sign_ && painted_) Present();
}

const std::vector<uint32_t>& WindowView::SignPixels(const PictureRect& sign) {
  if (!sign_painted_ || sign_size_.w != sign.width || sign_size_.h != sign.height) {
    sign_pixels_ = PaintRoomSign(sign.width, sign.height, sign_lines_, sign_qr_, colours_);
    sign_size_ = {0, 0, sign.width, sign.height};
    sign_painted_ = true;
  }
  return sign_pixels_;
}

void WindowView::CopySignToSurface(SDL_Surface* surface, const PictureRect& sign) {
  const std::vector<uint32_t>& pixels = SignPixels(sign);
  const SDL_PixelFormat* format = surface->format;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  for (int y = 0; y < sign.height; ++y) {
    const int target_y = sign.y + y;
    if (target_y < 0 || target_y >= surface->h) continue;
    auto* line = static_cast<uint8_t*>(surface->pixels) + target_y * surface->pitch;
    for (int x = 0; x < sign.width; ++x) {
      const int target_x = sign.x + x;
      if (target_x < 0 || target_x >= surface->w) continue;
      const uint32_t argb = pixels[static_cast<size_t>(y * sign.width + x)];
      const uint32_t value = SDL_MapRGB(format, static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                                        static_cast<uint8_t>(argb));
      std::memcpy(line + target_x * format->BytesPerPixel, &value, format->BytesPerPixel);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

void WindowView::DrawSignWithRenderer(const PictureRect& sign) {
  if (sign.width <= 0 || sign.height <= 0) return;
  int texture_width = 0;
  int texture_height = 0;
  if (sign_texture_ != nullptr) SDL_QueryTexture(sign_texture_, nullptr, nullptr, &texture_width, &texture_height);
  const bool repaint = !sign_painted_ || texture_width != sign.width || texture_height != sign.height;
  if (sign_texture_ != nullptr && (texture_width != sign.width || texture_height != sign.height)) {
    SDL_DestroyTexture(sign_texture_);
    sign_texture_ = nullptr;
  }
  if (sign_texture_ == nullptr) {
    sign_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, sign.width,
                                      sign.height);
    if (sign_texture_ == nullptr) return;
  }
  if (repaint || texture_width == 0) SDL_UpdateTexture(sign_texture_, nullptr, SignPixels(sign).data(), sign.width * 4);
  const SDL_Rect target{sign.x, sign.y, sign.width, sign.height};
  SDL_RenderCopy(renderer_, sign_texture_, nullptr, &target);
}

bool WindowView::Update(const uint8_t* screen_memory, bool blink_on) {
  if (window_ == nullptr) return false;
  const bool whole = !painted_;
  SDL_Surface* surface = nullptr;
  PictureRect place{};
  if (drawing_ == WindowDrawing::kSurface && !whole) {
    surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return false;
    place = PlacePicture(surface->w, surface->h, with_sign_);
  }
  if (whole) cells_.AllAnew();
  const bool changed = cells_.Take(screen_memory, blink_on);
  painted_ = true;
  if (!changed) return false;
  std::vector<SDL_Rect> changed_rects;
  for (int row = 0; row < kWindowRows; ++row) {
    int first_changed = -1;
    for (int column = 0; column <= kWindowColumns; ++column) {
      const bool repaint = column < kWindowColumns && cells_.Changed(row, column);
      if (repaint) {
        const uint8_t* cell = screen_memory + (row * kScreenColumns + column) * 2;
        PaintCell(cell[0], cell[1], blink_on, colours_, column, row, picture_.data());
        if (first_changed < 0) first_changed = column;
      }
      // A run of changed cells in a row goes to the surface as one piece.
      if (!repaint && first_changed >= 0 && surface != nullptr) {
        CopyCellsToSurface(surface, place, row, first_changed, column - 1);
        changed_rects.push_back({place.x + first_changed * kGlyphWidth * place.scale,
                                 place.y + row * kGlyphHeight * place.scale,
                                 (column - first_changed) * kGlyphWidth * place.scale,
                                 kGlyphHeight * place.scale});
      }
      if (!repaint) first_changed = -1;
    }
  }
  if (drawing_ == WindowDrawing::kRenderer) {
    SDL_UpdateTexture(texture_, nullptr, picture_.data(), kPictureWidth * 4);
    Present();
  } else if (whole) {
    PresentSurface();
  } else {
    SDL_UpdateWindowSurfaceRects(window_, changed_rects.data(),
                                 static_cast<int>(changed_rects.size()));
  }
  return true;
}

PictureRect WindowView::Placement() {
  int width = 0;
  int height = 0;
  if (renderer_ != nullptr) {
    SDL_GetRendererOutputSize(renderer_, &width, &height);
  } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    width = surface->w;
    height = surface->h;
  }
  return PlacePicture(width, height, with_sign_);
}

void WindowView::CopyCellsToSurface(SDL_Surface* surface, const PictureRect& place, int row,
                                    int first, int last) {
  const SDL_PixelFormat* format = surface->format;
  const bool native = format->BytesPerPixel == 4 && format->Rmask == 0x00FF0000 &&
                      format->Gmask == 0x0000FF00 && format->Bmask == 0x000000FF;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const int scale = place.scale;
  for (int y = row * kGlyphHeight; y < (row + 1) * kGlyphHeight; ++y) {
    const int target_y = place.y + y * scale;
    if (target_y < 0 || target_y + scale > surface->h) continue;
    const uint32_t* source = picture_.data() + y * kPictureWidth;
    for (int x = first * kGlyphWidth; x < (last + 1) * kGlyphWidth; ++x) {
      const int target_x = place.x + x * scale;
      if (target_x < 0 || target_x + scale > surface->w) continue;
      const uint32_t argb = source[x];
      const uint32_t value = native ? argb
                                    : SDL_MapRGB(format, static_cast<uint8_t>(argb >> 16),
                                                 static_cast<uint8_t>(argb >> 8),
                                                 static_cast<uint8_t>(argb));
      for (int dy = 0; dy < scale; ++dy) {
        auto* line = static_cast<uint8_t*>(surface->pixels) + (target_y + dy) * surface->pitch +
                     target_x * format->BytesPerPixel;
        for (int dx = 0; dx < scale; ++dx) {
          std::memcpy(line + dx * format->BytesPerPixel, &value, format->BytesPerPixel);
        }
      }
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

void WindowView::PresentSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // anew: the size may have changed
  if (surface == nullptr) return;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  const PictureRect place = PlacePicture(surface->w, surface->h, with_sign_);
  for (int row = 0; row < kWindowRows; ++row) {
    CopyCellsToSurface(surface, place, row, 0, kWindowColumns - 1);
  }
  if (with_sign_) CopySignToSurface(surface, PlaceSign(place));
  SDL_UpdateWindowSurface(window_);
}

void WindowView::Present() {
  if (window_ == nullptr) return;
  if (drawing_ == WindowDrawing::kSurface) {
    PresentSurface();
    return;
  }
  DrawWithRenderer();
  SDL_RenderPresent(renderer_);
}

void WindowView::DrawWithRenderer() {
  const PictureRect place = Placement();
  const SDL_Rect target{place.x, place.y, place.width, place.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  if (with_sign_) DrawSignWithRenderer(PlaceSign(place));
}

void WindowView::ToggleFullScreen() {
  if (window_ == nullptr) return;
  SDL_Rect& before = place_before_full_screen_;
  if (fills_screen_) {
    SDL_SetWindowSize(window_, before.w, before.h);
    SDL_SetWindowPosition(window_, before.x, before.y);
    fills_screen_ = false;
  } else if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    SDL_SetWindowFullscreen(window_, 0);
  } else if (FullScreenIsTheWindowManagers(window_)) {
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    // Nobody answers a request for full screen: the window, which has no
    // frame then, takes the whole screen itself.
    SDL_Rect screen{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &screen) != 0) return;
    SDL_GetWindowPosition(window_, &before.x, &before.y);
    SDL_GetWindowSize(window_, &before.w, &before.h);
    SDL_SetWindowPosition(window_, screen.x, screen.y);
    SDL_SetWindowSize(window_, screen.w, screen.h);
    SDL_RaiseWindow(window_);
    fills_screen_ = true;
  }
  Present();
}
