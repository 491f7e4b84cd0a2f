// What every real-time machine (terminal, window, page) answers the same
// way: the Machine calls its core takes, forwarded to it. Each machine
// derives from this, builds its core after its own parts and hands it here.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/machine.h"
#include "pc/realtime/realtime_core.h"
#include "pc/text/stdout_lines.h"

class RealTimeMachine : public Machine {
 public:
  // Mode 7 shows the machine's view; any other mode hides it.
  void SetVideoMode(uint8_t mode) override {
    Machine::SetVideoMode(mode);
    core_.SetVideoMode(mode);
  }
  void FlushKeyboard() override { core_.FlushKeyboard(); }
  void SetSpeakerDivisor(uint16_t divisor) override { core_.SetSpeakerDivisor(divisor); }
  void SetSpeakerGate(bool open) override { core_.SetSpeakerGate(open); }
  TimeOfDay GetTimeOfDay() override { return core_.GetTimeOfDay(); }
  // The banner, with a Linux line end ("\n" for "\r\n").
  void WriteStdout(std::string_view bytes) override { WriteStdoutLines(bytes); }
  [[noreturn]] void EndProcess(int code) override { core_.End(code); }

 protected:
  // `core` is the machine's own member, not built yet when this is: it is
  // only kept here, and used once the machine is whole.
  explicit RealTimeMachine(RealTimeCore& core) : core_(core) {}

  uint32_t CurrentTickCount() override { return core_.TickCount(); }
  bool TakeKeyByte(uint8_t& byte) override { return core_.TakeKeyByte(byte); }
  void GoIdle() override { core_.GoIdle(); }

 private:
  RealTimeCore& core_;
};
