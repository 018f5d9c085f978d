// Tests of the macro expansion of packer command templates.
#include "archive/packercommands.h"

#include <gtest/gtest.h>

#include "config/configfile.h"

namespace {

// Feeds command templates to ExpandCommand and checks the resulting text and its OwnRedirect flag.
// The banner path is a global setting, set anew before each test; the archive's name is a member
// that a test may change before it calls Expand.
class ExpandTest : public ::testing::Test {
 protected:
  void SetUp() override { RunSettings.BannerPath = "/bbs/banner.txt"; }
  // The command for the archive `name_` found in the area "/files/".
  ExpandedCommand Expand(const std::string& commandTemplate) {
    return ExpandCommand(commandTemplate, FoundArchive("/files/", name_).Path);
  }

  std::string name_ = "A.ZIP";
};

// A name between two @ signs that is not known, lower case included, becomes nothing, and an @
// without a partner drops the rest: "X a@b" gives "X a".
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
  for (const auto& c : cases) EXPECT_EQ(Expand(c.Template).Text, c.Command) << c.Template;
}

TEST_F(ExpandTest, NamesFromUploadersStayOneWord) {
  name_ = "it's $(rm -rf x) `id`;\n*.ZIP";
  // The quote in the name closes the quoted word, follows as \' and opens it again.
  EXPECT_EQ(Expand("zip @NAME@").Text, "zip '/files/it'\\''s $(rm -rf x) `id`;\n*.ZIP'");
}

TEST_F(ExpandTest, OnlyTheTemplateDecidesAboutRedirection) {
  name_ = "a>b.ZIP";
  EXPECT_FALSE(Expand("zip -z @NAME@ < @BANNER@").OwnRedirect);
  EXPECT_TRUE(Expand("zip -z @NAME@ >>log").OwnRedirect);
  EXPECT_TRUE(Expand("x@NAME@>out").OwnRedirect);
}

}  // namespace
