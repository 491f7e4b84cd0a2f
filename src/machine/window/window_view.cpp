// The window, its renderer and the picture's texture.
#include "machine/window/window_view.h"

#include <cstring>

#include "machine/frontend/monochrome_look.h"

namespace {

constexpr const char* kTitle = "Gurdo";
constexpr unsigned kGlRenderer = 0x1F01;  // glGetString's name for the renderer

// True when the renderer's OpenGL draws on the processor (as under a
// virtual X server): its threads then cost more than SDL's own software
// renderer, which the picture's few pixels need no more than.
bool DrawsWithSoftwareOpenGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  // The renderer's name is tested before any GL call, since glGetString answers only while an
  // OpenGL context is current. Six characters are compared, so "opengl" and "opengles2" both pass
  // and "software" does not.
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
      std::strncmp(info.name, "opengl", 6) != 0) {
    return false;
  }
  using GetString = const unsigned char* (*)(unsigned);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  const auto* name = reinterpret_cast<const char*>(get_string(kGlRenderer));
  return name != nullptr && (std::strstr(name, "llvmpipe") != nullptr ||
                             std::strstr(name, "softpipe") != nullptr ||
                             std::strstr(name, "Software Rasterizer") != nullptr);
}

}  // namespace

bool WindowView::Open() {
  // Setting mode 7 again while the window is open ends here, with window, texture and painted
  // cells kept.
  if (window_ != nullptr) return true;
  if (!video_started_) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    video_started_ = true;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // Filled in beforehand with the picture at its default scale, so StartingScale still gets a size
  // if the display's bounds cannot be read.
  SDL_Rect usable{0, 0, kPictureWidth * kDefaultScale, kPictureHeight * kDefaultScale};
  SDL_GetDisplayUsableBounds(0, &usable);
  const int scale = StartingScale(usable.w, usable.h);
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kPictureWidth * scale, kPictureHeight * scale,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) return false;
  SDL_SetWindowMinimumSize(window_, kPictureWidth, kPictureHeight);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (renderer_ != nullptr && DrawsWithSoftwareOpenGl(renderer_)) {
    // A window holds one renderer at a time, so this one has to go before the software renderer
    // can be created.
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (renderer_ == nullptr) {
    // Without this hint SDL may put the software renderer's window surface on screen through an
    // accelerated renderer, bringing back the OpenGL just turned down.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer_ != nullptr) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kPictureWidth, kPictureHeight);
  }
  // Still null if either the renderer or the texture failed; Close then takes down whatever was
  // made.
  if (texture_ == nullptr) {
    Close();
    return false;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  // A new texture has no defined content, so the next Update must paint and upload everything,
  // even cells equal to those remembered from an earlier window.
  painted_ = false;
  return true;
}

void WindowView::Close() {
  // Texture, renderer, window: each belongs to the next, and destroying a renderer frees its
  // textures too. The pointers are cleared afterwards because the destructor calls Close again.
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (video_started_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_started_ = false;
  }
}

bool WindowView::Update(const uint8_t* screen_memory, bool blink_on) {
  if (window_ == nullptr) return false;
  const bool blink_changed = blink_on != shown_blink_on_;
  bool changed = false;
  int blinking = 0;
  for (int row = 0; row < kWindowRows; ++row) {
    for (int column = 0; column < kWindowColumns; ++column) {
      // Two bytes a cell; a row advances by the screen's columns, not the window's.
      const uint8_t* cell = screen_memory + (row * kScreenColumns + column) * 2;
      uint8_t* shown = shown_cells_[row][column];
      const bool blinks = LookBlinks(cell[0], cell[1]);
      // Counted before the skip below, so unchanged blinking cells count too: SleepUntil relies on
      // this to wake for the next blink change.
      if (blinks) ++blinking;
      if (painted_ && shown[0] == cell[0] && shown[1] == cell[1] && !(blinks && blink_changed)) {
        continue;
      }
      PaintCell(cell[0], cell[1], blink_on, colours_, column, row, picture_.data());
      shown[0] = cell[0];
      shown[1] = cell[1];
      changed = true;
    }
  }
  blinking_cells_ = blinking;
  shown_blink_on_ = blink_on;
  painted_ = true;
  if (!changed) return false;
  // The pitch is in bytes: 40 cells of 8 pixels make 320 pixels, 1280 bytes a row.
  SDL_UpdateTexture(texture_, nullptr, picture_.data(), kPictureWidth * 4);
  Present();
  return true;
}

PictureRect WindowView::Placement() {
  int width = 0;
  int height = 0;
  // Asked in pixels, because on a high-DPI display the output can be larger than the window's size
  // in screen units.
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  return PlacePicture(width, height);
}

void WindowView::Present() {
  if (renderer_ == nullptr) return;
  Draw();
  SDL_RenderPresent(renderer_);
}

void WindowView::Draw() {
  const PictureRect place = Placement();
  const SDL_Rect target{place.x, place.y, place.width, place.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // Cleared for every frame: the back buffer is undefined after a present, and the copy covers
  // only the target rectangle, not the bars around it.
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
}

void WindowView::ToggleFullScreen() {
  if (window_ == nullptr) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  // Drawn at once for the new size; Update presents nothing while no cell changes.
  Present();
}

bool WindowView::ReadOutput(std::vector<uint32_t>& pixels, int& width, int& height) {
  if (renderer_ == nullptr) return false;
  Draw();  // the frame just shown may be gone from the back buffer
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  pixels.assign(static_cast<size_t>(width) * height, 0);
  return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                              width * 4) == 0;
}
