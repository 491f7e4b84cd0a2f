// The program's records as plain memory: what a machine copies, with its
// own state and the program's stack, to save the program at an idle point
// and put it back there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

// One program-wide record, copied byte for byte.
struct RecordArea {
  void* address;
  size_t bytes;
};

template <typename Record>
RecordArea AreaOf(Record& record) {
  static_assert(std::is_trivially_copyable_v<Record>, "a record is copied byte for byte");
  return {&record, sizeof record};
}

// What the program hands the machine: its records, and a test of whether it
// holds, at this moment, something its memory does not (an open file), so
// that no state can be saved now.
struct ProgramMemory {
  std::vector<RecordArea> records;
  bool (*holds_outside_memory)();

  // The records' bytes, end to end in this order.
  size_t Bytes() const;
  void CopyOut(std::vector<uint8_t>& into) const;
  // Only bytes copied out of these records.
  void CopyIn(const std::vector<uint8_t>& from) const;
};
