// Room codes of relays behind a proxy: a named relay's codes begin with
// its name, read back up to the first `-`, and stay valid room codes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "online/protocol/room_address.h"

namespace {

TEST(RelayRoomCodes, ANamedRelaysNewCodesBeginWithItsName) {
  std::set<std::string> codes;
  for (int i = 0; i < 20; ++i) {
    const std::string code = NewRoomCode("r2");
    ASSERT_EQ(code.rfind("r2-", 0), 0u) << code;
    EXPECT_TRUE(ValidRoomCode(code)) << code;
    EXPECT_EQ(RelayOfCode(code), "r2") << code;
    // The random part is a whole random code: 13 characters, no `-`.
    const std::string random = code.substr(3);
    EXPECT_EQ(random.size(), 13u) << code;
    EXPECT_EQ(random.find('-'), std::string::npos) << code;
    codes.insert(code);
  }
  EXPECT_EQ(codes.size(), 20u);
}

TEST(RelayRoomCodes, ARelayWithoutANameMakesCodesOfNone) {
  const std::string code = NewRoomCode("");
  EXPECT_EQ(code.size(), 13u) << code;
  EXPECT_TRUE(ValidRoomCode(code)) << code;
  EXPECT_EQ(RelayOfCode(code), "") << code;
}

TEST(RelayRoomCodes, TheRelayOfACodeIsWhatComesBeforeItsFirstDash) {
  const struct {
    const char* code;
    const char* relay;
  } kCases[] = {
      // code                relay
      {"r2-party-room",      "r2"},
      {"eu7-abcdefghijklm",  "eu7"},
      {"abcdefghijklm",      ""},
      {"-abcdefgh",          ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(RelayOfCode(c.code), c.relay) << c.code;
  EXPECT_EQ(CodeOfRelay("r1", "fleetroom"), "r1-fleetroom");
  EXPECT_EQ(CodeOfRelay("", "fleetroom"), "fleetroom");
}

TEST(RelayRoomCodes, ARelaysNameIsShortLowerCaseLettersAndDigits) {
  const struct {
    const char* name;
    bool valid;
  } kCases[] = {
      // name                 valid
      {"r1",                  true},
      {"eu3b",                true},
      {"0123456789abcdef",    true},
      {"0123456789abcdefg",   false},  // 17 characters
      {"",                    false},
      {"R1",                  false},
      {"r-1",                 false},  // the `-` ends the name in a code
      {"r_1",                 false},
      {"r1.example",          false},
  };
  for (const auto& c : kCases) EXPECT_EQ(ValidRelayName(c.name), c.valid) << c.name;
}

}  // namespace
