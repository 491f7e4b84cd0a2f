// The tests' virtual pads: a game controller's 15 buttons and 6 axes each.
#include "frontends/sdl/virtual_pads.h"

#include <cstdio>
#include <sstream>

namespace {

// The device index of an attached joystick, or -1.
int DeviceIndexOf(SDL_Joystick* joystick) {
  // Device indices shift as devices come and go while the instance ID stays, so the index is
  // looked up afresh each time.
  const SDL_JoystickID instance = SDL_JoystickInstanceID(joystick);
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == instance) return i;
  }
  return -1;
}

void Detach(SDL_Joystick* joystick) {
  // The index is found before the close, as the lookup reads the instance ID from the open
  // joystick.
  const int index = DeviceIndexOf(joystick);
  SDL_JoystickClose(joystick);
  if (index >= 0) SDL_JoystickDetachVirtual(index);
}

}  // namespace

// A missing or unreadable number leaves pad at 0, which is then looked up like any other.
bool VirtualPads::Apply(const std::string& line) {
  std::istringstream words(line);
  std::string command;
  int pad = 0;
  words >> command >> pad;
  bool done = false;
  if (command == "attach" && pads_.count(pad) == 0) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // desc.name only points into this string, which must therefore outlive the attach call.
    const std::string name = "Gurdo test pad " + std::to_string(pad);
    desc.name = name.c_str();
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    SDL_Joystick* joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (joystick != nullptr) pads_[pad] = joystick;
    done = joystick != nullptr;
  } else if (command == "detach" && pads_.count(pad) != 0) {
    Detach(pads_[pad]);
    pads_.erase(pad);
    done = true;
  } else if ((command == "press" || command == "release") && pads_.count(pad) != 0) {
    std::string name;
    words >> name;
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
    // An unknown name stops here and never reaches SDL as a button number. The new state shows at
    // the next SDL_GameControllerUpdate, which SdlPads::Update runs after each line.
    done = button != SDL_CONTROLLER_BUTTON_INVALID &&
           SDL_JoystickSetVirtualButton(pads_[pad], button, command == "press" ? 1 : 0) == 0;
  } else if (command == "stick" && pads_.count(pad) != 0) {
    int x = 0;
    int y = 0;
    // Both numbers must parse before either axis moves: "stick 1 500" fails and leaves the stick
    // as it was.
    if (words >> x >> y) {
      done = SDL_JoystickSetVirtualAxis(pads_[pad], SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x)) == 0 &&
             SDL_JoystickSetVirtualAxis(pads_[pad], SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(y)) == 0;
    }
  }
  if (!done) std::fprintf(stderr, "gurdo: test pads: cannot do \"%s\" (%s)\n", line.c_str(), SDL_GetError());
  return done;
}

// Emptying the map makes a second call harmless: SdlPads::Stop calls this before it quits SDL's
// subsystem, and the destructor calls it again.
void VirtualPads::DetachAll() {
  for (const auto& [pad, joystick] : pads_) Detach(joystick);
  pads_.clear();
}
