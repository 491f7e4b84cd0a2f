// Screen memory through the machine interface: whole-cell writes land inside
// the 4,000 bytes or not at all, whatever the offset.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/sim/sim_machine.h"

namespace {

struct CellWrite {
  uint32_t offset;
  bool lands;
};

const CellWrite kCellWrites[] = {
    // offset         lands
    {0,               true},
    {2,               true},
    {3998,            true},   // the last cell
    {3999,            false},  // its attribute would be the 4,001st byte
    {4000,            false},
    {0x7FFFFFFF,      false},
    {0xFFFFFFFE,      false},  // offset + 1 would be the top of the range
    {0xFFFFFFFF,      false},  // offset + 1 would wrap to 0
};

TEST(ScreenMemory, ACellWriteOutsideTheScreenIsDroppedWhole) {
  for (const CellWrite& write : kCellWrites) {
    SCOPED_TRACE(write.offset);
    SimMachine machine;
    std::vector<uint8_t> before(machine.ScreenMemory(), machine.ScreenMemory() + kScreenBytes);
    machine.WriteScreenCell(write.offset, 'A', 0x70);
    std::vector<uint8_t> after(machine.ScreenMemory(), machine.ScreenMemory() + kScreenBytes);
    if (write.lands) {
      before[write.offset] = 'A';
      before[write.offset + 1] = 0x70;
    }
    EXPECT_EQ(after, before);
  }
}

}  // namespace
