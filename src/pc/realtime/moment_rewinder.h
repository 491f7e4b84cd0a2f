// A driver that runs a real-time machine's program ahead of what is known
// and goes back when it learns otherwise (a device of a game room running
// ahead of the relay): it is asked at every idle point of a stepped run,
// before each step, whether to put back a saved moment and run on from it.
#pragma once

class RealTimeMachine;

class MomentRewinder {
 public:
  virtual ~MomentRewinder() = default;
  // On the machine's stack, at an idle point and after each sleep there.
  // The rewinder may save the machine's moment, put back one saved before
  // and run the program on from it (RunToIdle and StepQuietly), as long as
  // it leaves the program at an idle point.
  virtual void AtIdlePoint(RealTimeMachine& machine) = 0;
};
