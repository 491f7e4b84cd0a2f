// Keys held down on a button, a touch pad or a game pad, each by its own
// holder (a pointer id, a pad's button): typed once when pressed, then
// repeated as the PC keyboard repeats a held key, until released.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where keys held by holders go: the real-time core, which types them and
// their repeats. The pads send theirs through it.
class HeldKeySink {
 public:
  virtual ~HeldKeySink() = default;
  // The holder takes hold of `keys`: typed now, repeated until released.
  virtual void HoldKeys(int holder, const std::string& keys) = 0;
  virtual void ReleaseKeys(int holder) = 0;
};

class HeldKeys {
 public:
  // The PC keyboard's own repeat: half a second, then 10.9 keys a second.
  static constexpr uint64_t kRepeatDelayNs = 500000000;
  static constexpr uint64_t kRepeatPeriodNs = 91743119;

  // The holder takes hold of `keys` at now_ns (a holder that already held
  // keys lets go of them first). The keys are to be typed at once.
  void Press(int holder, const std::string& keys, uint64_t now_ns);
  // False when the holder held nothing.
  bool Release(int holder);
  void ReleaseAll() { held_.clear(); }
  bool AnyHeld() const { return !held_.empty(); }

  // When the next repeat is due; UINT64_MAX when nothing is held.
  uint64_t NextRepeatNs() const;
  // The keys whose repeats are due by now_ns, in the order they fall due,
  // each at most once (a late wake does not make up for missed repeats).
  std::string TakeDueRepeats(uint64_t now_ns);

 private:
  struct Held {
    int holder;
    std::string keys;
    uint64_t next_ns;
  };
  std::vector<Held> held_;
};
