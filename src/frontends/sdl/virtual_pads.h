// The tests' pads: SDL virtual joysticks attached in this process and moved
// by lines of a script, so a test presses pads through SDL's own event
// path. One command a line, pads numbered from 1:
//   attach N            a pad plugged in
//   detach N            pulled out
//   press N BUTTON      BUTTON as SDL names it: a b x y back guide start
//   release N BUTTON      leftstick rightstick leftshoulder rightshoulder
//                         dpup dpdown dpleft dpright
//   stick N X Y         the left stick, -32768 to 32767 each way
#pragma once

#include <SDL.h>

#include <map>
#include <string>

class VirtualPads {
 public:
  ~VirtualPads() { DetachAll(); }
  // False, and a message on standard error, for a line it cannot do.
  bool Apply(const std::string& line);
  void DetachAll();

 private:
  std::map<int, SDL_Joystick*> pads_;
};
