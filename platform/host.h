// host.h: the inside of the platform. Every service of dosservices.h is
// written once, in platform/*.cpp, on top of the calls listed below under
// "Provided by each host"; each host writes those calls in its own folder
// (platform/posix, platform/win32, and platform/memory for the tests, which
// takes POSIX's conventions from platform/posix/hostpaths.cpp) and nothing
// else of the door. Only files in platform/ include it; no host type appears
// here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dosservices.h"

// ============================================================================
// Provided by each host
// ============================================================================

// ---- Conventions (hostpaths.cpp) ------------------------------------------

// How the host writes paths and runs commands.
struct HostConventions {
  char PathSeparator;              // ends a directory in the paths the program makes
  const char* DirectoryEnds;       // every character that ends a directory in a path
  const char* NullDevice;          // the file that swallows everything
  const char* DefaultInterpreter;  // when COMSPEC is not set at all; "" for none
  char SearchPathSeparator;        // stands between the directories of PATH
  // A name in the form in which the file system compares names (see
  // DosNameKey), and a path in the letter case the program keeps paths in
  // (see DosPathCase); both nullptr where letter case counts and a name or
  // path is kept as it is.
  std::string (*NameKey)(const std::string& name);
  std::string (*PathCase)(const std::string& path);
  // The interpreter's quoting rule (see DosJoinCommand, commandquoting.h).
  int (*JoinCommand)(const std::vector<DosCommandPiece>& pieces, std::string& command);
  // Whether a reader never sees NUL bytes of an append that another process
  // has begun and not finished (POSIX: an append grows the file and fills it
  // in one step). Where it may (Windows), NULs at a log's end may be another
  // run's line on its way, and are left.
  bool AppendsSeenWhole;
};
extern const HostConventions kHostConventions;

// Whether the path names its file without the current directory's help
// (POSIX: it begins with "/"; Windows: a drive and a separator, or "\\").
bool HostIsAbsolutePath(const std::string& path);

// ---- Process (process.cpp) -------------------------------------------------

// The program name and the arguments in code page 437, as the host gives
// them (POSIX: in hostpaths.cpp, bytes as they are, for the memory host too).
std::vector<std::string> HostArguments(int argc, char** argv);

// The full path of the running program; false when the host cannot tell.
bool HostProgramPath(std::string& path);

// The value of an environment variable; nothing when it is not set at all.
std::optional<std::string> HostGetEnv(const char* name);

// Once, at the first DosInit: the break handlers and whatever else the
// process needs of its host before the screen and the keyboard start.
void HostStartProcess();

// How many breaks (Ctrl-C, Ctrl-Break, a termination request) have come
// since the start; any is a break pending.
int HostBreakCount();

// The address the place of a run-time error is counted from: where the
// program was loaded.
uintptr_t HostProgramBase();

// Ends the process with the code as its status, after everything else of the
// end is done.
[[noreturn]] void HostExit(int code);

// ---- Files (files.cpp) -----------------------------------------------------
// A descriptor is a plain number here, and every call returns 0 or the
// program's error code.

// The host's descriptor of an open file, as a number.
using HostFd = intptr_t;
constexpr HostFd kNoHostFd = -1;

// The offset of a read or write that goes to the file's current position.
constexpr int64_t kCurrentPosition = -1;
// The offset of a write that goes to the end of a file opened to append, in
// one step, after whatever other processes wrote there meanwhile.
constexpr int64_t kEndOfFile = -2;

enum class HostOpenMode {
  Read,             // an existing file, for reading
  ReadWrite,        // an existing file, for reading and writing
  CreateReadWrite,  // a new or emptied file, for reading and writing
  CreateNew,        // a new file only, for reading and writing
  Append,           // an existing file, for reading and for writing at its end
  CreateAppend,     // a new or emptied file, for writing at its end
  // An existing file, or a new one where none is, never emptied: for
  // reading and for writing at its end.
  MakeAppend,
};

// Whether the mode empties a file that is there.
inline bool HostModeEmpties(HostOpenMode mode) {
  return mode == HostOpenMode::CreateReadWrite || mode == HostOpenMode::CreateAppend;
}
// Whether the mode makes a file where none is.
inline bool HostModeMakes(HostOpenMode mode) {
  return HostModeEmpties(mode) || mode == HostOpenMode::CreateNew ||
         mode == HostOpenMode::MakeAppend;
}

// What a CreateNew gives when the name is there already, whatever it names:
// the number DOS has for it.
constexpr int kNameTaken = 80;

// Opens the path. A directory gives 5, and so does opening a read-only file
// for writing.
int HostOpen(const std::string& path, HostOpenMode mode, HostFd& fd);
// One read of up to length bytes at the offset; got is 0 at the end.
int HostRead(HostFd fd, uint8_t* data, size_t length, int64_t offset, size_t& got);
// One write of up to length bytes at the offset; written is 0 when nothing
// more fits.
int HostWrite(HostFd fd, const uint8_t* data, size_t length, int64_t offset, size_t& written);
// The size of the file; -1 for one that has no positions, such as a pipe.
int HostSize(HostFd fd, int64_t& size);
int HostTruncate(HostFd fd, int64_t size);  // may move the current position
int HostClose(HostFd fd);

// Whether the host lets this process write the file, or create files in the
// directory; asked without opening anything.
bool HostMayWrite(const std::string& path, bool directory);

int HostFlush(HostFd fd);  // what was written reaches the disk
// Makes the directory's own entries durable.
int HostFlushDirectory(const std::string& dir);
// A file of a download area that was written in place: the host that makes
// such writes durable file by file keeps it for HostFlushArea.
void HostNoteAreaWrite(HostFd fd);
// Makes every write so far to the directory's files durable (POSIX syncfs on
// the directory; Windows the files noted since the last call, one by one).
int HostFlushArea(const std::string& dir);

// The host's error code for an argument it does not take (POSIX: in
// hostpaths.cpp, for the memory host too).
int HostBadArgument();

// The calls on a file's name behind DosGetAttributes, DosErase and
// DosRename, which make the break check before them; DosErase notes the
// path of a failed erase for the run-time error. HostRename notes the name
// that failed itself (NoteFailure, openfiles.h): only the host can tell
// whether it was the source or the target.
int HostGetAttributes(const std::string& path, uint16_t& attributes);
int HostErase(const std::string& path);
int HostRename(const std::string& from, const std::string& to);

// The current directory: no closing separator except at the root; "." when
// it is gone.
std::string HostCurrentDirectory();

// ---- Files of the download areas (areafiles.cpp) ---------------------------

// Opens a file of a download area, where strangers put files, in any mode
// but Create: only a regular file with a single name, never through a
// symbolic link, never waiting on a FIFO and never opening a device. Anything
// else under the name gives 5, and an existing file is emptied only after it
// passed these checks.
int HostOpenPlainFile(const std::string& path, HostOpenMode mode, HostFd& fd);

// Opens an existing file of a download area for DosOpenFile's Update (write)
// or State access, under the rules given there: as HostOpenPlainFile, but a
// symbolic link is followed under the owner rule.
int HostOpenAreaFile(const std::string& path, bool write, HostFd& fd);

// The state of an open file (see DosFileState).
int HostGetFileState(HostFd fd, DosFileState& state);
// Gives the open file the owner, group and mode of the state, as far as the
// program may set them; a refusal for want of rights is no error.
int HostSetFileState(HostFd fd, const DosFileState& state);
// Gives the open file the modification and access time of the state.
int HostSetFileTimes(HostFd fd, const DosFileState& state);
// Whether the path names the open file itself (see DosNamesOpenFile).
bool HostNamesOpenFile(const std::string& path, HostFd fd);

// Holds the open file against other processes (see DosHoldFile): a read
// hold for a file open for reading, a write hold for one open for writing.
// 0 when held or when the host cannot hold it, kDosFileInUse when another
// process has it open.
int HostHoldFile(HostFd fd, bool write);
// Lets go of the hold of the file (see DosReleaseFile).
int HostReleaseFile(HostFd fd);
// Whether the hold of the file has been broken meanwhile.
bool HostHoldBroken(HostFd fd);

// Whether a packer may be given the open archive named by the path (see
// DosMayHandToPacker).
bool HostMayHandToPacker(const std::string& path, HostFd archive);

// ---- Locks of download areas (arealock.cpp) --------------------------------

// The host's lock of one directory, as a number.
using HostLock = intptr_t;

// Takes the lock of the directory for this process, without waiting: 0 and
// the lock; kDosAreaLocked when another process holds it; any other code
// when the directory cannot be locked (it may not exist).
int HostLockDirectory(const std::string& dir, HostLock& lock);
void HostUnlockDirectory(HostLock lock);

// ---- Directory search (dirsearch.cpp) --------------------------------------

// The host's state of one search, as a number.
using HostSearch = intptr_t;

// Starts a search of the directory (with its closing separator) for every
// name. Returns 0 when the directory could be opened, 3 when it cannot be
// searched, 18 when the host knows already that there is nothing to find.
int HostOpenSearch(const std::string& dir, HostSearch& search);
// The next name to report (plain files only, whole names); false at the end,
// also when the directory went away meanwhile.
bool HostNextFound(HostSearch search, std::string& name);
void HostCloseSearch(HostSearch search);
// Whether a reported name is one the program must not work on: on this host
// it would name another file or a device (POSIX: in hostpaths.cpp, for the
// memory host too).
bool HostNameLeftOut(const std::string& name);

// ---- Commands (commands.cpp) -----------------------------------------------

// Starts the interpreter on the command in a process group of its own, with
// the terminal in its normal modes already and the null device as its
// input; run as root, with the user and group of the open archive
// (kNoHostFd for none). Returns 0 when it was started, else the error code.
int HostStartInterpreter(const std::string& interpreter, const std::string& command,
                         HostFd archive);
// Waits for the interpreter started last until it has ended (0 and its exit
// status, or the code when its status cannot be read), until more than
// `seenBreaks` breaks have come since the start of the process, or until
// `timeoutMilliseconds` have passed when it is not negative (both
// kDosCommandRunning). A break that comes just as the wait begins is not
// missed.
int HostWaitInterpreter(int seenBreaks, int& exitStatus, int64_t timeoutMilliseconds);
// Interrupts the process group of the interpreter that runs: as Ctrl-C
// would, or for good when `hard`.
void HostInterruptInterpreter(bool hard);

// ---- Screen (renderer.cpp) -------------------------------------------------

// What standard output is, as found at the start.
struct HostScreen {
  bool Shown = false;         // a terminal or console that shows the cells
  int VideoMode = 3;          // 7 when it has no colours
  bool SkipLastCell = false;  // writing the bottom-right cell would scroll it
};

HostScreen HostOpenScreen();

// A run of changed cells within one row: Count cells from Column on, each a
// character byte and an attribute byte as in the screen buffer. Rows and
// columns count from 0.
struct ScreenRun {
  int Row = 0;
  int Column = 0;
  int Count = 0;
  const uint8_t* Cells = nullptr;
};

// Draws the runs, then puts the cursor at the column and row (from 0). The
// runs point into the whole screen buffer, row after row, so the cells
// between two runs of one row follow the first run. With `thenReset`, the
// attributes are reset after them as by HostResetAttributes, in the same
// write.
void HostDrawScreen(const std::vector<ScreenRun>& runs, int cursorColumn, int cursorRow,
                    bool thenReset);
// The terminal draws in its normal attributes again, before a command
// writes to it; the next draw sets its attributes anew.
void HostResetAttributes();
// True once when the terminal showed something else meanwhile (the process
// was stopped and continued): everything must be drawn again.
bool HostTakeRedrawRequest();
// The end of drawing: the terminal's attributes reset, its description let go.
void HostCloseScreen();
// Writes UTF-8 text to standard output or standard error: as it is to a
// file, a pipe or a terminal, as characters to a console.
void HostWriteText(const std::string& utf8, bool toErrors);
// The character each code page 437 byte stands for; U'?' where the host
// cannot tell.
void HostCodePageChars(char32_t (&chars)[256]);

// ---- Clock (clock.cpp) -------------------------------------------------------

// The local date and time now.
void HostLocalTime(DosDate& date, DosTime& time);

// ---- Keyboard and pauses (keyboard.cpp, terminal.cpp, clock.cpp) -----------

// Once, after the screen: puts the terminal on standard input into key mode
// (no echo, no line editing, reads that never wait; breaks still raise).
void HostStartKeyboard(bool screenShown);
bool HostKeyboardActive();    // standard input is a terminal in key mode
void HostTerminalNormal();    // the modes found at start, e.g. while a command runs
void HostTerminalKeys();      // key mode again
void HostTerminalGiveBack();  // the modes found at start, for good: no key mode again
// Hands the keys that have arrived to QueueKey. Waits for the first one when
// `wait` is true; false when none will ever come (the input has gone).
bool HostReadKeys(bool wait);
// Pauses; a break ends the pause at once.
void HostPause(uint32_t microseconds);
// Milliseconds from some fixed moment, never going back.
uint64_t HostMilliseconds();

// ============================================================================
// Provided by the shared files of the platform
// ============================================================================

// ---- Start and end of the process (process.cpp) ----------------------------

// Ends the process as DosExit(255) when a break is pending. Does nothing once
// the end of the process has begun, so that exit handlers can still use files.
void CheckBreak();
// Whether the program has taken the breaks over (DosDeferBreaks): a call that
// a signal interrupted is made again then, since the break ends nothing.
bool BreaksDeferred();
// For a host that runs the program more than once in one process (the
// memory host): forgets that the last run ended, and its run-time error.
void ForgetProcessEnd();

// ---- Commands (commands.cpp) -----------------------------------------------

// The PATH that the interpreter gets for the program's own: without the
// empty, "." and relative entries, where the interpreter would look for
// commands in the current directory (a download area) or below it. When no
// entry is left, the null device, which holds no command.
std::string InterpreterSearchPath(const std::string& path);

// ---- Screen (renderer.cpp) -------------------------------------------------

// Asks the host what standard output is; DosInit calls it once.
void StartScreen();
bool ScreenShown();  // a terminal or console shows the cells
// Sends the changed cells and places the cursor; before a command, the
// terminal's normal attributes follow them.
void PresentScreen(bool beforeCommand = false);
// The same around a command and at a keyboard poll, unless the screen was
// brought up to date a moment ago (and no full draw is due, and before a
// command the attributes are the normal ones already): what changed waits
// for a later present, at most a fiftieth of a second
// (PendingPresentDueIn).
void PresentScreenSoon(bool beforeCommand = false);
// Milliseconds until a present left for later falls due: 0 when it is due
// now, -1 when none waits.
int64_t PendingPresentDueIn();
void RedrawScreen();  // the next present draws every cell
// A command may have written over the screen: a present draws every cell
// again once a quarter of a second has passed since the last full draw.
void ScreenOverwritten();
// Milliseconds until that full draw falls due: 0 when it is due now, -1
// when none waits.
int64_t FullRedrawDueIn();
// The last screen at the end of a process that ends with the exit code:
// drawn and the terminal given back, or printed as text (as the screen's use
// asks, see DosSetScreenUse).
void FinishScreen(int exitCode);
// What a code page 437 byte shows, control bytes as their glyphs, never a
// control character: as a character and as UTF-8.
char32_t ScreenGlyph(uint8_t character);
const std::string& ScreenGlyphUtf8(uint8_t character);

// ---- Names (nametext.cpp) -------------------------------------------------

// The characters of a text: each UTF-8 sequence its character, each byte
// that is no part of one the code page 437 character it stands for.
std::u32string TextCharacters(const std::string& text);
// Characters as UTF-8.
std::string Utf8Text(const std::u32string& chars);

// ---- Keyboard (keyboard.cpp) -----------------------------------------------

// Puts a code (a key, or 0 and the second code of an extended key) behind
// the keys that wait to be read.
void QueueKey(uint8_t code);
