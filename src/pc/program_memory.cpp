// The program's records copied out end to end, and back.
#include "pc/program_memory.h"

#include <cstring>
#include <stdexcept>

// Sizes, packs and unpacks the records in list order with nothing between them, so both copies
// must walk the same unchanged list.
size_t ProgramMemory::Bytes() const {
  size_t bytes = 0;
  for (const RecordArea& area : records) bytes += area.bytes;
  return bytes;
}

void ProgramMemory::CopyOut(std::vector<uint8_t>& into) const {
  into.resize(Bytes());
  uint8_t* to = into.data();
  for (const RecordArea& area : records) {
    std::memcpy(to, area.address, area.bytes);
    to += area.bytes;
  }
}

void ProgramMemory::CopyIn(const std::vector<uint8_t>& from) const {
  // Thrown before the first write, so a size mismatch leaves every record as it was.
  if (from.size() != Bytes()) throw std::logic_error("a state of another program's records");
  const uint8_t* at = from.data();
  for (const RecordArea& area : records) {
    std::memcpy(area.address, at, area.bytes);
    at += area.bytes;
  }
}
