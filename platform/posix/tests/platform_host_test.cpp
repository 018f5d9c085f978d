// Host conventions of the POSIX platform: the path split, the current
// directory, the environment and the clock.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "platform/dosservices.h"
#include "platform/posix/tests/posixsupport.h"

namespace {

// The split works on the text alone, and a dot counts only after the last slash: "/dir.d/noext"
// gives "/dir.d/", "noext" and an empty extension. In each row the three parts joined give the
// path again, so no character is lost.
TEST(HostTest, SplitPathAtTheLastSlashAndTheLastDot) {
  struct SplitCase {
    std::string path, dir, name, ext;
  };
  const SplitCase cases[] = {
      {"/files/A.ZIP", "/files/", "A", ".ZIP"},
      {"/files/my.file.ZIP", "/files/", "my.file", ".ZIP"},
      {"/files/A.ZIPX", "/files/", "A", ".ZIPX"},
      {"/files/README", "/files/", "README", ""},
      {"/files/name.", "/files/", "name", "."},
      {"/dir.d/noext", "/dir.d/", "noext", ""},
      {"/files/", "/files/", "", ""},
      {"A.ARJ", "", "A", ".ARJ"},
      {"/", "/", "", ""},
      {"rel/sub/x.lzh", "rel/sub/", "x", ".lzh"},
      {"C:\\DL\\A.ZIP", "", "C:\\DL\\A", ".ZIP"},  // no drives or backslashes here
      // Hidden names are never found; such a path splits like any other.
      {"/files/.profile", "/files/", "", ".profile"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.path);
    // The "?" values show that all three parts are assigned even when the result is empty; an
    // output left alone would not match "".
    std::string dir = "?", name = "?", ext = "?";
    DosSplitPath(c.path, dir, name, ext);
    EXPECT_EQ(dir, c.dir);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(ext, c.ext);
  }
}

TEST(HostTest, CurrentDirectoryHasNoClosingSlashButAtTheRoot) {
  // The current directory belongs to the whole process, so it is saved here and put back at the
  // end for the tests that follow.
  const std::filesystem::path before = std::filesystem::current_path();
  TempDir scratch;
  std::filesystem::current_path(scratch.Dir());
  // canonical() resolves symbolic links, so the comparison also holds where the temporary
  // directory is reached through one.
  EXPECT_EQ(DosCurrentDirectory(), std::filesystem::canonical(scratch.Dir()).string());
  std::filesystem::current_path("/");
  EXPECT_EQ(DosCurrentDirectory(), "/");
  std::filesystem::current_path(before);
}

TEST(HostTest, EnvironmentTellsUnsetFromEmpty) {
  setenv("PNX_EMPTY", "", 1);
  setenv("PNX_SET", "/bin/bash", 1);
  // Removes a value that may have been inherited from the shell, so that nullopt below really
  // stands for an unset name.
  unsetenv("PNX_UNSET");
  EXPECT_EQ(DosGetEnv("PNX_EMPTY"), std::optional<std::string>(""));
  EXPECT_EQ(DosGetEnv("PNX_SET"), std::optional<std::string>("/bin/bash"));
  EXPECT_EQ(DosGetEnv("PNX_UNSET"), std::nullopt);
  unsetenv("PNX_EMPTY");
  unsetenv("PNX_SET");
}

TEST(HostTest, ClockGivesLocalDateAndTime) {
  // With UTC as the local zone, gmtime_r can supply the expected local fields. tzset() makes the C
  // library take in the changed TZ.
  setenv("TZ", "UTC", 1);
  tzset();
  const std::time_t before = std::time(nullptr);
  const DosDate date = DosGetDate();
  const DosTime time = DosGetTime();
  std::tm expected{};
  gmtime_r(&before, &expected);
  EXPECT_EQ(date.Year, expected.tm_year + 1900);
  EXPECT_EQ(date.Month, expected.tm_mon + 1);
  EXPECT_EQ(date.Day, expected.tm_mday);
  EXPECT_EQ(date.WeekDay, expected.tm_wday);
  EXPECT_EQ(time.Hour, expected.tm_hour);
  // Minutes and smaller units may move on after `before` was taken, so only their ranges are
  // checked. The bound of 61 admits a leap second, 60.
  EXPECT_LT(time.Minute, 60);
  EXPECT_LT(time.Second, 61);
  EXPECT_LT(time.Hundredths, 100);
  unsetenv("TZ");
  tzset();
}

TEST(HostTest, WaitWithoutATerminalReturnsAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  DosWait(5000000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(HostTest, NoKeysWithoutATerminal) {
  EXPECT_FALSE(DosKeyPressed());
  // Mode 3 is also the answer on a colour terminal, so it does not tell that a terminal is there.
  EXPECT_EQ(DosVideoMode(), 3);
}

}  // namespace
