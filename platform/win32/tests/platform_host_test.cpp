// Tests of the Windows host conventions: paths, the current directory, the
// program and its environment, and the error numbers.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dosservices.h"
#include "platform/win32/errorcodes.h"
#include "platform/win32/tests/winsupport.h"
#include "platform/win32/win32host.h"

namespace {

TEST(HostConventions, ConstantsOfTheWindowsHost) {
  EXPECT_EQ(DosPathSeparator(), '\\');
  EXPECT_STREQ(DosNullDevice(), "NUL");
  EXPECT_STREQ(DosDefaultInterpreter(), "");
  EXPECT_TRUE(DosNamesIgnoreCase());
  EXPECT_EQ(DosVideoMode(), 3);
}

TEST(HostConventions, SplitPathAtBackslashSlashOrColon) {
  const struct {
    std::string Path, Dir, Name, Ext;
  } cases[] = {
      {"C:\\BBS\\PENNONIX.EXE", "C:\\BBS\\", "PENNONIX", ".EXE"},
      {"C:/bbs/pennonix.exe", "C:/bbs/", "pennonix", ".exe"},
      {"C:PENNONIX.EXE", "C:", "PENNONIX", ".EXE"},
      {"C:\\DIR.D\\NOEXT", "C:\\DIR.D\\", "NOEXT", ""},
      {"my.file.ZIP", "", "my.file", ".ZIP"},
      {"C:\\", "C:\\", "", ""},
  };
  for (const auto& c : cases) {
    std::string dir, name, ext;
    DosSplitPath(c.Path, dir, name, ext);
    EXPECT_EQ(dir, c.Dir) << c.Path;
    EXPECT_EQ(name, c.Name) << c.Path;
    EXPECT_EQ(ext, c.Ext) << c.Path;
  }
}

TEST(HostConventions, CurrentDirectoryHasNoClosingBackslashButAtTheRoot) {
  const std::filesystem::path before = std::filesystem::current_path();
  TempDir dir;
  std::filesystem::current_path(dir.Path());
  const std::string below = DosCurrentDirectory();
  std::filesystem::current_path("C:\\");
  const std::string root = DosCurrentDirectory();
  std::filesystem::current_path(before);
  EXPECT_EQ(below + "\\", dir.Dir());
  EXPECT_EQ(root, "C:\\");
}

TEST(HostConventions, ProgramPathAndEnvironment) {
  std::string dir, name, ext;
  DosSplitPath(DosProgramPath(), dir, name, ext);
  EXPECT_EQ(name, "pennonix_win_tests");
  EXPECT_EQ(ext, ".exe");
  EXPECT_TRUE(std::filesystem::exists(DosProgramPath()));
  EXPECT_FALSE(DosGetEnv("COMSPEC").value_or("").empty());
  EXPECT_FALSE(DosGetEnv("PENNONIX_NOT_SET_ANYWHERE").has_value());
}

TEST(HostConventions, ArgumentsGivenToDosInit) {
  char program[] = "PENNONIX.EXE";
  char config[] = "C:\\BBS\\MY CONFIG.CTL";
  char* argv[] = {program, config, nullptr};
  DosInit(2, argv);
  EXPECT_EQ(DosArgCount(), 1);
  EXPECT_EQ(DosArg(1), config);
  EXPECT_EQ(DosArg(2), "");
}

// Paths are UTF-8 inside and UTF-16 for Windows; a byte that is no part of
// a UTF-8 character is its code page 437 character. Half a character has no
// UTF-8 (wine's file systems hold no such name, so it is checked here).
TEST(HostConventions, TextsBetweenUtf8AndUtf16) {
  EXPECT_EQ(Win32Wide("C:\\GR\x9A\\\xC3\x84\xE6\x97\xA5\xF0\x9F\x98\x80.ZIP"),
            L"C:\\GR\u00DC\\\u00C4\u65E5\U0001F600.ZIP");
  std::string narrow;
  EXPECT_TRUE(Win32Narrow(L"\u00C4\u65E5\U0001F600", narrow));
  EXPECT_EQ(narrow, "\xC3\x84\xE6\x97\xA5\xF0\x9F\x98\x80");
  const std::wstring half = std::wstring(L"HALF") + static_cast<wchar_t>(0xDC00) + L".ZIP";
  EXPECT_FALSE(Win32Narrow(half, narrow));
  EXPECT_EQ(narrow, "HALF?.ZIP");
  EXPECT_EQ(DosPathCase("c:\\\xCE\xB1\xC3\xA4\\x.zip"), "C:\\\xCE\x91\xC3\x84\\X.ZIP");
}

TEST(ErrorCodes, WindowsNumbersBecomeTheProgramsCodes) {
  const struct {
    unsigned long Error;
    int Code;
  } cases[] = {
      {2, 2},    {3, 3},     {4, 4},     {5, 5},     {6, 6},  // passed through
      {19, 150}, {21, 152},  {23, 154},  {31, 162},           // critical errors
      {39, 101}, {112, 101},                                  // disk full
      {18, 18},  {32, 32},   {123, 123}, {193, 193},          // the rest keep theirs
  };
  for (const auto& c : cases) EXPECT_EQ(Win32ErrorCode(c.Error), c.Code) << c.Error;
}

}  // namespace
