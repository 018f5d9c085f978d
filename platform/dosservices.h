// dosservices.h: the one door between Pennonix and its host.
// Files, directory search, processes, clock, keyboard, the 80 x 25 cell
// screen with its console, and the end of the process. No host type appears
// here: handles are plain numbers, the program's texts are code page 437
// bytes, paths and names the host's text (see "Names and code page 437").
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// ---- Start and end of the process ------------------------------------------

using DosExitHandler = void (*)();

// First call of the program: keeps the arguments; at the first call only, it
// also installs the break handlers and sets up the terminal (or notes that
// there is none).
void DosInit(int argc, char** argv);

// Replaces the end-of-process handler and returns the one in place before.
// At every end the current handler runs; a handler may install another one,
// which then runs after it.
DosExitHandler DosSetExitHandler(DosExitHandler handler);

// Ends the process: runs the exit handlers, brings the terminal back to its
// normal state (or prints the final screen when there is no terminal), and
// exits with the code as status.
[[noreturn]] void DosExit(int code);

// Ends the process after a run-time error: records the code and the place
// (the caller's return address) for the exit handler, then ends as DosExit.
// The file it was working on is the file of the last file service that
// failed with this code, unless the caller names another one.
[[noreturn]] void DosRaiseRunError(int code, const void* returnAddress);
[[noreturn]] void DosRaiseRunError(int code, const void* returnAddress, const std::string& file);
// The file of the last file service that failed; "" when none did.
std::string DosLastFailedFile();

// How the screen reaches the operator.
enum class DosScreenUse {
  Shown,   // drawn on a terminal, or printed as text at the end (the start value)
  Quiet,   // not drawn; printed as text at the end, with the problems'
           // lines, only when the exit code is not 0 or DosKeepFinalScreen was
           // called (runs from cron)
  Unused,  // neither drawn nor printed: the program reports in lines
};
// Called before anything is drawn; a terminal given up here is back in the
// modes it had at start, so no keys are read either.
void DosSetScreenUse(DosScreenUse use);
// Something went wrong that the operator must see: a quiet run prints its
// last screen at the end after all, and after it the line of each problem
// (code page 437, as the log has it), so that the print says what went
// wrong. A run with very many problems prints the first of them and how
// many more there were.
void DosKeepFinalScreen(const std::string& problem);

// Writes one line of code page 437 text to standard output, or to standard
// error, in the host's text (UTF-8 on POSIX); control bytes show as their
// glyphs, as on the screen.
int DosPrintLine(const std::string& text, bool toErrors = false);

// After DosRaiseRunError: true, and the place as two 16-bit halves.
bool DosErrorLocation(uint16_t& segment, uint16_t& offset);
int DosErrorCode();
// After DosRaiseRunError for a file service that failed: the path of the
// file it was working on; "" otherwise.
std::string DosErrorFile();

// ---- Breaks -----------------------------------------------------------------
// Ctrl-C, Ctrl-Break and the requests to end the process (SIGTERM, SIGHUP).
// At first a break ends the process with 255 at the next service call.

// Whether a break has come.
bool DosBreakPending();

// From now on a break no longer ends the process at a service call: the
// program asks DosBreakPending where it may stop and ends the run itself.
// While a break is pending, pauses and waits for keys return at once.
void DosDeferBreaks();

// ---- Program, arguments, environment ---------------------------------------

std::string DosProgramPath();  // full path of the running program
int DosArgCount();             // arguments after the program name
std::string DosArg(int n);     // argument n, counted from 1

// The value of an environment variable; nothing when it is not set at all.
std::optional<std::string> DosGetEnv(const char* name);

// ---- Host conventions -----------------------------------------------------

char DosPathSeparator();              // the character that ends a directory
const char* DosNullDevice();          // the file that swallows everything
const char* DosDefaultInterpreter();  // interpreter when COMSPEC is unset; "" for none
bool DosNamesIgnoreCase();            // whether the file system ignores letter case

// A name in the form in which the file system compares names: two names
// name the same file when their keys are equal. The name itself where
// letter case counts; where it does not, every letter folded as the file
// system folds it. A key is for comparing, not for showing.
std::string DosNameKey(const std::string& name);

// A path in the letter case the program keeps paths in: where the file
// system ignores case, every letter upper-cased as it folds them; where case
// counts, the path as it is.
std::string DosPathCase(const std::string& path);

// The current directory: no closing separator except at the root.
std::string DosCurrentDirectory();

// Splits a path at its last separator (or drive colon): directory with its
// closing separator, name without extension, extension with its dot.
void DosSplitPath(const std::string& path, std::string& dir, std::string& name, std::string& ext);

// ---- Names and code page 437 --------------------------------------------------
// Inside, paths and names are the host's text: UTF-8, and on POSIX the bytes
// the file system holds, which need not be UTF-8. The screen, the log and the
// records of "FILES.PNX" are code page 437.

// Whether the text is UTF-8 throughout.
bool DosIsUtf8(const std::string& text);
// A name or path as code page 437 shows it, for the screen and the log: each
// character as its byte, "?" for one the code page has not. A byte that is
// no part of a UTF-8 character stays as it is: it is code page 437 already.
std::string DosShownName(const std::string& text);
// The name's code page 437 bytes, when it is UTF-8 whose every character the
// code page has, in at most `capacity` bytes; false (and nothing) otherwise.
bool DosCodePageName(const std::string& name, size_t capacity, std::string& codePage);
// Code page 437 bytes as a name of the host's text (UTF-8).
std::string DosNameFromCodePage(const std::string& codePage);

// ---- Files ------------------------------------------------------------------
// Every call that can fail returns 0 or the program's error code (2 file not
// found, 3 path not found, 5 access denied, 100 read past the end, 101 disk
// full, 150 and above device errors; see the error table of the runtime-error
// screen).

using DosHandle = int;

// Attribute bits of DosGetAttributes.
constexpr uint16_t kAttrReadOnly = 0x01;
constexpr uint16_t kAttrHidden = 0x02;
constexpr uint16_t kAttrSystem = 0x04;
constexpr uint16_t kAttrVolume = 0x08;
constexpr uint16_t kAttrDirectory = 0x10;
constexpr uint16_t kAttrArchive = 0x20;

int DosGetAttributes(const std::string& path, uint16_t& attributes);

// Text files. A read line holds at most 255 characters (the rest of a longer
// line is skipped); CR, LF or CR LF end a line; a 1Ah byte ends the file; a
// UTF-8 byte-order mark at the start of the file is skipped. Written lines
// end in CR LF.
int DosOpenText(const std::string& path, DosHandle& handle);    // for reading
int DosCreateText(const std::string& path, DosHandle& handle);  // new, empty
// For appending: a Ctrl-Z among the last 128 bytes cuts the file there.
int DosAppendText(const std::string& path, DosHandle& handle);
// For appending, made first when there is none. Only a missing file is made,
// never one emptied: what another process wrote into a file it made a moment
// before stays.
int DosMakeAppendText(const std::string& path, DosHandle& handle);
// A written line goes to the end of the file as it is then, in one write,
// after what other processes wrote meanwhile (another run, a rotation that
// emptied the file).
int DosTextEof(DosHandle handle, bool& eof);
// Reads a line; `cut` tells whether it was longer than 255 characters and
// was cut.
int DosReadLine(DosHandle handle, std::string& line, bool& cut);
int DosWriteLine(DosHandle handle, const std::string& line);

// Files of fixed-size records. Reading a record that is not whole gives 100,
// writing one that does not fit gives 101.
// They are the index files of the download areas, where strangers put files:
// only a regular file with a single name is opened, never through a symbolic
// link, never waiting on a FIFO and never a device. Anything else under the
// name gives 5.
int DosOpenRecords(const std::string& path, int recordSize, DosHandle& handle);
// A new file, or an existing one emptied.
int DosCreateRecords(const std::string& path, int recordSize, DosHandle& handle);
// A new file, never one that is there already: under the path when no file
// holds that name, otherwise under a name of its own made from it, in the
// same directory. `created` gets the path used.
int DosCreateNewRecords(const std::string& path, int recordSize, std::string& created,
                        DosHandle& handle);
int DosRecordEof(DosHandle handle, bool& eof);
int DosReadRecord(DosHandle handle, uint8_t* record);
int DosWriteRecord(DosHandle handle, const uint8_t* record);
// Several records in one call; with a record size of 1 these are runs of
// bytes, for files whose entries differ in length.
int DosReadRecords(DosHandle handle, uint8_t* records, int count);
int DosWriteRecords(DosHandle handle, const uint8_t* records, int count);
int DosRewind(DosHandle handle);  // back to the first record
// Makes the records written so far durable, before the file is renamed into
// place: a power cut never leaves the name on a file that is not whole.
int DosFlushRecords(DosHandle handle);

// Whether a file could be created at the path, or an existing one opened for
// writing: decided without creating, opening or changing anything.
bool DosCanCreate(const std::string& path);
// The same for a file of records, under their rule: a link, a FIFO, a device
// or a second name of a file under the path cannot be one.
bool DosCanCreateRecords(const std::string& path);

int DosClose(DosHandle handle);
int DosErase(const std::string& path);
// Puts the file in place of another one in a single step.
int DosRename(const std::string& from, const std::string& to);

// ---- Files read and written in place ----------------------------------------
// Existing files, never created, read and written at offsets without a
// buffer of the program's own, and closed by DosClose.

enum class DosAccess {
  Read,    // any file the path names, for reading (the banner)
  Update,  // an archive in a download area, read and written in place
  State,   // an archive in a download area, only its state read and set
};

// Update and State open a file that a stranger may have put there: only a
// regular file with a single name, never a FIFO, device or directory, and
// never waiting on one. A symbolic link (each link of a chain) is followed
// only when it has the owner of the file it leads to or belongs to the user
// running the program; anything else gives 5, as does Update on a read-only
// file.
int DosOpenFile(const std::string& path, DosAccess access, DosHandle& handle);
// The size in bytes of any open file (a file of records too).
int DosFileSize(DosHandle handle, int64_t& size);
// Reads up to length bytes at the offset; got is less only at the end.
int DosReadAt(DosHandle handle, int64_t offset, uint8_t* data, size_t length, size_t& got);
// Writes every byte at the offset, growing the file when it reaches past the
// end; 101 when they do not fit.
int DosWriteAt(DosHandle handle, int64_t offset, const uint8_t* data, size_t length);
int DosTruncate(DosHandle handle, int64_t size);  // cuts (or grows) the file to the size
int DosFlush(DosHandle handle);                   // what was written reaches the disk
// Makes the directory's names durable: files made, renamed or erased in it
// (POSIX, a flush of the directory, through the area's own handle when it is
// the area at work; Windows, where NTFS logs its names, nothing).
int DosFlushDirectory(const std::string& dir);
// Makes every write made so far to the files of the directory durable at
// once: POSIX, one flush of the file system the directory is on (syncfs),
// which commits the journal once for all of them; Windows, each file
// written in place (DosWriteAt, DosTruncate) since the last call, flushed on
// its own, with the times set on it.
int DosFlushArea(const std::string& dir);

// What DosHoldFile and DosReleaseFile give for a file that another process
// has open: the number DOS has for a sharing violation.
constexpr int kDosFileInUse = 32;

// Holds the open file against other processes while the program works on
// it: a file open for reading only while no other process has it open for
// writing, a file open for writing in place only while no other process has
// it open at all. 0 when it is held, or when the host cannot hold it (then
// the check is skipped); kDosFileInUse when another process has it open.
int DosHoldFile(DosHandle handle);
// Lets go of the hold. kDosFileInUse when another process opened the file
// meanwhile and, for a file open for reading, has it open for writing still:
// the work done meanwhile counts as failed.
int DosReleaseFile(DosHandle handle);
// Whether another process has opened the held file meanwhile; it waits for
// the hold of a file open for writing to be let go of, so the work can
// still be taken back first.
bool DosHoldBroken(DosHandle handle);

// ---- File state ----------------------------------------------------------------

// What a change to a file must leave as it was, and which file it is. POSIX:
// owner, group and permission bits; Windows: Mode holds the hidden attribute.
// Times in nanoseconds since 1 January 1970, 00:00 UTC.
struct DosFileState {
  uint32_t Owner = 0;
  uint32_t Group = 0;
  uint32_t Mode = 0;
  uint64_t Device = 0;  // the file system and the file on it
  uint64_t Inode = 0;
  uint32_t Links = 0;  // how many names the file has
  bool Ours = false;   // it belongs to the user running the program
  int64_t Modified = 0;
  int64_t Accessed = 0;
  // When the file or its state last changed; 0 where the host cannot tell
  // one change from a later one (it keeps no such time, or the change is so
  // recent that a change now could get the same time).
  int64_t Changed = 0;
};

// The state of any open file.
int DosGetFileState(DosHandle handle, DosFileState& state);
// Gives the open file the owner, group and mode of the state, as far as the
// program may set them.
int DosSetFileState(DosHandle handle, const DosFileState& state);
// Gives the open file the modification and access time of the state.
int DosSetFileTimes(DosHandle handle, const DosFileState& state);
// Whether the path names the open file itself (not through a link), as a
// regular file with that one name; told without opening anything. False
// when it names anything else, and where the host can tell only by opening
// the path.
bool DosNamesOpenFile(const std::string& path, DosHandle handle);

// ---- Locks of download areas ------------------------------------------------

// What DosLockArea gives when another run holds the lock: the number DOS
// has for a lock violation.
constexpr int kDosAreaLocked = 33;

// Takes the lock of the directory for this run, after letting go of the one
// it held: two runs at once never work on one area. 0 when the run holds it,
// or when the directory cannot be locked at all (one that is not there);
// kDosAreaLocked when another run holds it. The end of the process lets go
// of it too.
int DosLockArea(const std::string& dir);
// The same, but while another run holds the lock it waits for it, up to
// `seconds` (or until a break comes), before it gives kDosAreaLocked.
int DosLockAreaWaiting(const std::string& dir, int seconds);
void DosUnlockArea();

// ---- Directory search --------------------------------------------------------

struct DosSearch {
  int Handle = -1;       // the platform's search state
  std::string Name;      // the name found last, whole
  bool LeftOut = false;  // that name would name another file or a device here
};

// Searches the directory (with its closing separator) for every plain file.
// A name that cannot be used on this host is found with LeftOut set, so that
// the caller can say so and leave the file alone. Returns 0 when a file was
// found, 3 when the directory cannot be searched, 18 when there is nothing
// (more) to find; the search is closed by the platform once it reports
// anything but 0.
int DosFindFirst(const std::string& dir, DosSearch& search);
int DosFindNext(DosSearch& search);
void DosFindClose(DosSearch& search);  // ends a search before its end

// ---- Commands ----------------------------------------------------------------

// A piece of a command: the template's own text, or a value from outside
// (a path, a file name) that the interpreter must take literally.
struct DosCommandPiece {
  std::string Text;
  bool IsValue = false;
};

// Joins the pieces into one command. The template's text goes in as it is;
// each value is quoted for the place where it stands, as the interpreter
// reads the text before it (between words, in single or in double quotes).
// Returns 0, or 123 when a value cannot be put safely where it stands: the
// command is then for the log only, with that value as it is.
int DosJoinCommand(const std::vector<DosCommandPiece>& pieces, std::string& command);

// Whether a packer may be given the archive open as `archive` and named by
// the path. Run as root, a packer runs with the user and group of the
// archive it is given (see DosStartCommand); an archive of root's is given
// only when the directory that holds its name can be written by root alone.
// Always true when the program does not run as root, and where the host
// gives commands no other rights.
bool DosMayHandToPacker(const std::string& path, DosHandle archive);

// Starts the command through the interpreter, in a process group of its own
// (the terminal's Ctrl-C does not reach it). Run as root, a command on an
// archive (`archive`, an open file; 0 for none) runs with the user and group
// of that file, the group its only one, so that whatever its path names by
// then it can change only what the archive's owner could. Returns 0 when the
// interpreter was started, else the error code.
int DosStartCommand(const std::string& interpreter, const std::string& command,
                    DosHandle archive = 0);

// What DosWaitCommand gives while the command still runs.
constexpr int kDosCommandRunning = -1;

// Waits for the command started last. 0: it has ended, and its exit status
// (128 + signal number after a signal) is in exitStatus. kDosCommandRunning:
// a break came first and the command runs on; wait again. From the second
// break on while the command runs, its process group is interrupted. Any
// other code: its status could not be read, which is a failed start.
int DosWaitCommand(int& exitStatus);

// ---- Clock and pauses ----------------------------------------------------------

struct DosDate {
  uint16_t Year, Month, Day, WeekDay;
};
struct DosTime {
  uint16_t Hour, Minute, Second, Hundredths;
};

DosDate DosGetDate();
DosTime DosGetTime();
void DosWait(uint32_t microseconds);

// ---- Keyboard --------------------------------------------------------------------

bool DosKeyPressed();
uint8_t DosReadKey();  // an extended key reads as 0, then its second code

// ---- Screen and console -----------------------------------------------------------

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenBytes = kScreenColumns * kScreenRows * 2;

// The video mode read at start: 7 for a screen without colours, 3 otherwise.
int DosVideoMode();

// The cell buffer of the mode (character byte, then attribute byte, row
// after row). Writes become visible at the next wait, key poll, command or
// end of the process.
uint8_t* DosScreenBuffer(int videoMode);

void DosClearScreen();                   // in the current attribute, cursor to 1,1
void DosGotoXY(int column, int row);     // ignored off the screen
void DosSetTextAttr(uint8_t attribute);  // 16 and above blink
int DosWhereX();
int DosWhereY();
int DosWriteText(const std::string& text);  // at the cursor, in the current attribute
int DosWriteNewLine();                      // cursor to column 1 of the next row
