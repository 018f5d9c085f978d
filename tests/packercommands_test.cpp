// Tests of the macro expansion of packer command templates.
#include "archive/packercommands.h"

#include <gtest/gtest.h>

#include "archive/directorypass.h"
#include "config/arealist.h"
#include "config/configfile.h"

namespace {

class ExpandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AreaList.AreaCount = 1;
    AreaList.Areas[1] = "/files/";
    CurrentArea = 1;
    FoundFile.Name = "A.ZIP";
    RunSettings.BannerPath = "/bbs/banner.txt";
  }
};

TEST_F(ExpandTest, MacrosBecomeQuotedValues) {
  const struct {
    std::string Template;
    std::string Command;
  } cases[] = {
      {"text without macros", "text without macros"},
      {"X -z @NAME@ < @BANNER@", "X -z '/files/A.ZIP' < '/bbs/banner.txt'"},
      {"X @NAME@@BANNER@", "X '/files/A.ZIP''/bbs/banner.txt'"},
      {"X @banner@", "X "},
      {"X @OTHER@ Y", "X  Y"},
      {"X @@ Y", "X  Y"},
      {"X a@b", "X a"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandCommand(c.Template).Text, c.Command) << c.Template;
}

TEST_F(ExpandTest, NamesFromUploadersStayOneWord) {
  FoundFile.Name = "it's $(rm -rf x) `id`;\n*.ZIP";
  EXPECT_EQ(ExpandCommand("zip @NAME@").Text, "zip '/files/it'\\''s $(rm -rf x) `id`;\n*.ZIP'");
}

TEST_F(ExpandTest, OnlyTheTemplateDecidesAboutRedirection) {
  FoundFile.Name = "a>b.ZIP";
  EXPECT_FALSE(ExpandCommand("zip -z @NAME@ < @BANNER@").OwnRedirect);
  EXPECT_TRUE(ExpandCommand("zip -z @NAME@ >>log").OwnRedirect);
  EXPECT_TRUE(ExpandCommand("x@NAME@>out").OwnRedirect);
}

}  // namespace
