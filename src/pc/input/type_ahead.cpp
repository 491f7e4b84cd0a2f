// The type-ahead ring.
#include "pc/input/type_ahead.h"

void TypeAhead::Store(const uint8_t* bytes, int count) {
  if (count <= 0 || count_ + count > kBytes) return;
  for (int i = 0; i < count; ++i) {
    // The free slot follows the waiting bytes and wraps: with first_ 62 and count_ 3, the byte
    // goes to slot 1.
    bytes_[(first_ + count_) % kBytes] = bytes[i];
    ++count_;
  }
}

bool TypeAhead::Take(uint8_t& byte) {
  if (count_ == 0) return false;
  byte = bytes_[first_];
  first_ = (first_ + 1) % kBytes;
  --count_;
  return true;
}
