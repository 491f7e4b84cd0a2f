// The keyboard's type-ahead buffer of a real-time machine: key bytes wait
// here, in order, until the program reads them.
#pragma once

#include <cstdint>

class TypeAhead {
 public:
  static constexpr int kBytes = 64;

  // Stores a key's 1 or 2 bytes; a key that does not fit is dropped whole,
  // as the PC's keyboard buffer drops it.
  void Store(const uint8_t* bytes, int count);
  bool Take(uint8_t& byte);
  void Clear() { first_ = count_ = 0; }
  bool Empty() const { return count_ == 0; }
  int Room() const { return kBytes - count_; }

 private:
  uint8_t bytes_[kBytes] = {};
  int first_ = 0;
  int count_ = 0;
};
