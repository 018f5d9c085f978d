// Tests of the compact name set: every name found again and in its order
// across many blocks and table growths, names of every length, and names
// that differ only in letter case.
#include "archive/nameset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dosservices.h"

namespace {

TEST(NameSet, HoldsManyNamesOfEveryLengthInTheirOrder) {
  ClearNameSet();
  // Lengths 1 to 255 in turn, so that names end at every place of a block.
  std::vector<std::string> names;
  for (int i = 0; i < 30000; ++i) {
    std::string name = std::to_string(i) + ".";
    const size_t length = static_cast<size_t>(1 + i % 255);
    if (name.size() < length) name.resize(length, 'x');
    names.push_back(name);
  }
  for (const std::string& name : names) AddToNameSet(name);
  for (const std::string& name : names) AddToNameSet(name);  // once only
  for (const std::string& name : names) EXPECT_TRUE(NameSetHolds(name)) << name;
  EXPECT_FALSE(NameSetHolds("30000."));
  EXPECT_FALSE(NameSetHolds("1.x"));
  uint32_t cursor = 0;
  std::string name;
  size_t at = 0;
  while (NextInNameSet(cursor, name)) {
    ASSERT_LT(at, names.size());
    EXPECT_EQ(name, names[at]) << at;
    ++at;
  }
  EXPECT_EQ(at, names.size());
  ClearNameSet();
  EXPECT_FALSE(NameSetHolds(names[0]));
  cursor = 0;
  EXPECT_FALSE(NextInNameSet(cursor, name));
}

// Each directory's set starts empty, whatever the one before held: a few
// names (their block and table are kept for the next set) or many (more
// blocks, a larger table).
TEST(NameSet, ASetAfterAClearedOneHoldsOnlyItsOwnNames) {
  for (int before : {1, 3, 200, 30000}) {
    SCOPED_TRACE(before);
    ClearNameSet();
    for (int i = 0; i < before; ++i) AddToNameSet("OLD" + std::to_string(i) + ".ZIP");
    ClearNameSet();
    const std::vector<std::string> names = {"A.ZIP", "OLD0.ZI", "B.ARJ"};
    for (const std::string& name : names) AddToNameSet(name);
    for (int i = 0; i < before; ++i) EXPECT_FALSE(NameSetHolds("OLD" + std::to_string(i) + ".ZIP"));
    for (const std::string& name : names) EXPECT_TRUE(NameSetHolds(name)) << name;
    uint32_t cursor = 0;
    std::string name;
    std::vector<std::string> listed;
    while (NextInNameSet(cursor, name)) listed.push_back(name);
    EXPECT_EQ(listed, names);
  }
  ClearNameSet();
}

TEST(NameSet, NamesOfNoLengthOrTooLongAreNotHeld) {
  ClearNameSet();
  AddToNameSet("");
  AddToNameSet(std::string(256, 'n'));
  EXPECT_FALSE(NameSetHolds(""));
  EXPECT_FALSE(NameSetHolds(std::string(256, 'n')));
  AddToNameSet(std::string(255, 'n'));
  EXPECT_TRUE(NameSetHolds(std::string(255, 'n')));
  // Names compare as the file system compares them; here it keeps case.
  AddToNameSet("Game.zip");
  EXPECT_TRUE(NameSetHolds("Game.zip"));
  EXPECT_EQ(NameSetHolds("GAME.ZIP"), DosNamesIgnoreCase());
  ClearNameSet();
}

}  // namespace
