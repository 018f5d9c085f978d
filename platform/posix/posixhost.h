// posixhost.h: what the POSIX files of the platform share among themselves:
// the break flag, the errno table, the terminal modes and the renderer.
// Only files in platform/posix include it.
#pragma once

#include <poll.h>
#include <time.h>

#include <csignal>
#include <cstdint>
#include <string>

#include "platform/hostprocess.h"  // HostCheckBreak, HostFinishScreen

// ---- Break requests and the end of the process (process.cpp) ---------------

// Set by the SIGINT, SIGTERM and SIGHUP handlers.
extern volatile sig_atomic_t gPosixBreakRequested;

// True when a system call that failed with EINTR must not be retried: a break
// is pending (and HostCheckBreak did not end the process, as during the end).
bool PosixInterrupted();

// ppoll that cannot miss a break: the break signals are blocked while the
// flag is tested and unblocked only inside the wait. Ends the process when a
// break is pending (as HostCheckBreak); during the end it returns -1 with
// errno EINTR instead. A null timeout waits without limit.
int PosixPoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout);

// Whether SIGINT was ignored when the program started (then it stays ignored,
// also for the commands it runs).
bool PosixSigintIgnoredAtStart();

// ---- Error numbers (errors.cpp) --------------------------------------------

// The program's error code for an errno value.
int PosixErrorCode(int err);

// ---- Terminal modes (terminal.cpp) -----------------------------------------

// Puts standard input, when it is a terminal, into key mode: no echo, no line
// editing, reads that never wait; Ctrl-C still raises SIGINT. Installs the
// handlers that give the terminal back when the process dies or is stopped.
void PosixTerminalStart(bool screenIsTerminal);
bool PosixKeyboardActive();  // standard input is a terminal in key mode
void PosixTerminalNormal();  // the modes found at start, e.g. while a command runs
void PosixTerminalKeys();    // key mode again
// True once after the process was stopped (Ctrl-Z) and continued: the terminal
// shows something else now.
bool PosixTakeRedrawRequest();
// The bytes that reset the terminal's attributes, written when the process dies.
void PosixSetEmergencyReset(const std::string& bytes);

// ---- Terminfo (terminfo.cpp) -----------------------------------------------

// Reads the terminal description for the descriptor. Returns its number of
// colours (0 when it has none), or -1 when it cannot address the cursor.
int PosixTermSetup(int fd);
std::string PosixTermCursorTo(int row, int column);  // both counted from 0
std::string PosixTermForeground(int ansiColour);
std::string PosixTermBackground(int ansiColour);
std::string PosixTermCapability(const char* name);  // "" when the terminal lacks it
bool PosixTermFlag(const char* name);
void PosixTermRelease();

// ---- Screen (renderer.cpp) -------------------------------------------------

void PosixRendererStart(bool screenIsTerminal);
bool PosixRendererActive();  // standard output is a terminal we draw on
void PosixPresent();         // sends the changed cells and places the cursor
void PosixRedrawAll();       // the next present draws every cell
// UTF-8 for a code page 437 byte, control bytes shown as their glyphs.
const std::string& PosixGlyph(uint8_t character);
