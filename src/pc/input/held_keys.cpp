// Held keys and their repeats.
#include "pc/input/held_keys.h"

#include <algorithm>
#include <cstdint>

void HeldKeys::Press(int holder, const std::string& keys, uint64_t now_ns) {
  Release(holder);
  held_.push_back({holder, keys, now_ns + kRepeatDelayNs});
}

bool HeldKeys::Release(int holder) {
  const auto held = std::find_if(held_.begin(), held_.end(), [holder](const Held& h) { return h.holder == holder; });
  if (held == held_.end()) return false;
  held_.erase(held);
  return true;
}

uint64_t HeldKeys::NextRepeatNs() const {
  uint64_t next = UINT64_MAX;
  for (const Held& h : held_) next = std::min(next, h.next_ns);
  return next;
}

std::string HeldKeys::TakeDueRepeats(uint64_t now_ns) {
  std::vector<Held*> due;
  for (Held& h : held_) {
    if (h.next_ns <= now_ns) due.push_back(&h);
  }
  // Sorting the pointers leaves held_ in press order, which also settles ties between equal due
  // times.
  std::stable_sort(due.begin(), due.end(), [](const Held* a, const Held* b) { return a->next_ns < b->next_ns; });
  std::string keys;
  for (Held* h : due) {
    keys += h->keys;
    h->next_ns += kRepeatPeriodNs;
    // After a late wake the rhythm restarts from now: a repeat due at 500 ms but taken at 700 ms
    // would next fall at about 592 ms, already past, so it moves to about 792 ms.
    if (h->next_ns <= now_ns) h->next_ns = now_ns + kRepeatPeriodNs;
  }
  return keys;
}
