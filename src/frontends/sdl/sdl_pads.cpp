// SDL's game controllers to seats and held keys, looked at when the watcher
// says so.
#include "frontends/sdl/sdl_pads.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "assist/screen_scene.h"

namespace {

static_assert(SDL_CONTROLLER_BUTTON_A == static_cast<int>(PadControl::kA));
static_assert(SDL_CONTROLLER_BUTTON_BACK == static_cast<int>(PadControl::kBack));
static_assert(SDL_CONTROLLER_BUTTON_LEFTSHOULDER == static_cast<int>(PadControl::kLeftShoulder));
static_assert(SDL_CONTROLLER_BUTTON_DPAD_RIGHT == static_cast<int>(PadControl::kRight));
static_assert(SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1 == kPadButtonCount);

// The mappings file read when SDL_GAMECONTROLLERCONFIG_FILE names none.
std::string DefaultMappingsFile() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return std::string(config) + "/gurdo/gamecontrollerdb.txt";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::string(home) + "/.config/gurdo/gamecontrollerdb.txt";
  }
  return std::string();
}

float AxisFraction(Sint16 value) { return static_cast<float>(value) / 32767.0f; }

}  // namespace

SdlPads::SdlPads(HeldKeySink& keys, int room_seat) : seats_(keys, room_seat), watcher_([this] { Wake(); }) {}

SdlPads::~SdlPads() { Stop(); }

bool SdlPads::Start(Waking waking) {
  waking_ = waking;
  // The watcher says when to look; SDL's event pump is not to poll the pads
  // (and so the window's event wait stays a wait).
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  // A default, below the environment's SDL_GAMECONTROLLERCONFIG_FILE.
  const std::string mappings = DefaultMappingsFile();
  if (!mappings.empty()) SDL_SetHintWithPriority(SDL_HINT_GAMECONTROLLERCONFIG_FILE, mappings.c_str(), SDL_HINT_DEFAULT);
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  started_ = true;
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (waking_ == Waking::kSdlEvent) wake_event_ = SDL_RegisterEvents(1);
  const char* script = std::getenv("GURDO_TEST_PADS");
  watcher_.Start(script != nullptr ? script : "");
  // The pads already there come as events of SDL's; this is the first look.
  Wake();
  return true;
}

void SdlPads::Stop() {
  if (!started_) return;
  watcher_.Stop();
  seats_.ReleaseAll();
  for (const auto& [instance, pad] : open_) SDL_GameControllerClose(pad.controller);
  open_.clear();
  virtual_pads_.DetachAll();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (wake_fd_ >= 0) close(wake_fd_);
  wake_fd_ = -1;
  started_ = false;
}

// On the watcher's thread: one wake until the next look.
void SdlPads::Wake() {
  if (wake_pending_.exchange(true)) return;
  const uint64_t one = 1;
  if (wake_fd_ >= 0 && write(wake_fd_, &one, sizeof one) < 0) {
    // The counter is full: it is readable anyway.
  }
  if (waking_ == Waking::kSdlEvent && wake_event_ != static_cast<uint32_t>(-1)) {
    SDL_Event event{};
    event.type = wake_event_;
    SDL_PushEvent(&event);
  }
}

// The wake is taken before it is allowed again, and the look comes after:
// news that woke it is never left for a wake that does not come.
void SdlPads::Update() {
  if (!started_) return;
  uint64_t count = 0;
  if (read(wake_fd_, &count, sizeof count) < 0) {
    // Nothing was waiting: a look anyway costs little.
  }
  wake_pending_ = false;
  // A look after each line: a press and its release in one read are two
  // changes, not none.
  for (const std::string& line : watcher_.TakeScriptLines()) {
    if (line.empty() || line[0] == '#') continue;
    virtual_pads_.Apply(line);
    OpenNewPads();
    SDL_GameControllerUpdate();
  }
  SDL_GameControllerUpdate();
  OpenNewPads();
}

// A pad is opened as soon as SDL knows it, not only when its event comes:
// SDL sends the events of opened pads only.
void SdlPads::OpenNewPads() {
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_IsGameController(i) && open_.count(SDL_JoystickGetDeviceInstanceID(i)) == 0) Opened(i);
  }
}

void SdlPads::UpdateAndHandleEvents(const uint8_t* screen) {
  Update();
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event, screen);
}

void SdlPads::Opened(int device_index) {
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (controller == nullptr) return;
  const SDL_JoystickID instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (open_.count(instance) != 0) {
    SDL_GameControllerClose(controller);  // one reference is enough
    return;
  }
  open_[instance] = {controller, SDL_JoystickIsVirtual(device_index) == SDL_TRUE};
  seats_.Connected(instance);
  WatchOpenPads();
}

void SdlPads::Closed(SDL_JoystickID instance) {
  seats_.Lost(instance);
  const auto found = open_.find(instance);
  if (found == open_.end()) return;
  SDL_GameControllerClose(found->second.controller);
  open_.erase(found);
  WatchOpenPads();
}

// The device files of the real pads; a virtual pad has none and changes
// only by the script.
void SdlPads::WatchOpenPads() {
  std::vector<std::string> paths;
  for (const auto& [instance, pad] : open_) {
    if (pad.is_virtual) continue;
    const char* path = SDL_JoystickPath(SDL_GameControllerGetJoystick(pad.controller));
    paths.push_back(path != nullptr ? path : "");
  }
  watcher_.WatchPads(paths);
}

bool SdlPads::HandleEvent(const SDL_Event& event, const uint8_t* screen) {
  if (!started_) return false;
  if (wake_event_ != 0 && event.type == wake_event_) {
    Update();
    return true;
  }
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      Opened(event.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      Closed(event.cdevice.which);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (event.cbutton.button < kPadButtonCount) {
        seats_.Button(event.cbutton.which, static_cast<PadControl>(event.cbutton.button),
                      event.type == SDL_CONTROLLERBUTTONDOWN, ReadScene(screen));
      }
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        // The event's value, not the state now: one look may queue several.
        const auto found = open_.find(event.caxis.which);
        if (found == open_.end()) return true;
        OpenPad& pad = found->second;
        (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? pad.stick_x : pad.stick_y) = AxisFraction(event.caxis.value);
        seats_.Stick(event.caxis.which, pad.stick_x, pad.stick_y, ReadScene(screen));
      }
      return true;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBALLMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_CONTROLLERDEVICEREMAPPED:
      return true;  // the game controller events say the same
    default:
      return false;
  }
}
