// tmuxpane.cpp: the tmux driver of the tests. Every call is one tmux
// command through the shell, with the locale set for UTF-8.
#include "tests/tmuxpane.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "tests/testsupport.h"

// Drives a private tmux server: the methods build tmux commands and send them through Tmux, which
// runs them with RunShell and picks the server by the random name in socket_. Start comes first,
// since the other calls need the session it creates; it also asks for the socket's path, which the
// destructor removes after killing the server.
TmuxPane::TmuxPane() {
  std::random_device random;
  socket_ = "pennonix-test-" + std::to_string(random()) + std::to_string(random());
}

TmuxPane::~TmuxPane() {
  Tmux("kill-server");
  std::error_code ignored;
  if (!socketPath_.empty()) std::filesystem::remove(socketPath_, ignored);  // the server leaves it
}

bool TmuxPane::Start(const std::string& script) {
  // The script is quoted twice because two shells read it: the one that starts tmux, and the one
  // tmux uses for the pane's command.
  if (Tmux("new-session -d -x 80 -y 25 " + ShellQuote("sh " + ShellQuote(script))) != 0) {
    return false;
  }
  Tmux("display -p '#{socket_path}'", &socketPath_);
  if (!socketPath_.empty() && socketPath_.back() == '\n') socketPath_.pop_back();
  return true;
}

TerminalScreen TmuxPane::Capture() const {
  std::string captured;
  Tmux("capture-pane -p -e", &captured);
  return TerminalScreen::FromCapture(captured);
}

std::pair<int, int> TmuxPane::Cursor() const {
  std::string position;
  Tmux("display -p '#{cursor_x} #{cursor_y}'", &position);
  std::istringstream in(position);
  std::pair<int, int> cursor{-1, -1};
  in >> cursor.first >> cursor.second;
  return cursor;
}

bool TmuxPane::AlternateScreen() const {
  std::string on;
  Tmux("display -p '#{alternate_on}'", &on);
  return on != "0\n";
}

int TmuxPane::PanePid() const {
  std::string pid;
  Tmux("display -p '#{pane_pid}'", &pid);
  return std::atoi(pid.c_str());
}

void TmuxPane::SendKeys(const std::string& keys) const {
  Tmux("send-keys " + keys);
}

void TmuxPane::Type(const std::string& text) const {
  Tmux("send-keys -l " + ShellQuote(text));
}

void TmuxPane::Sync() const {
  Tmux("display -p ''");
}

bool TmuxPane::PipeOutput(const std::string& path) const {
  return Tmux("pipe-pane -o " + ShellQuote("cat >" + ShellQuote(path))) == 0;
}

int TmuxPane::Tmux(const std::string& arguments, std::string* output) const {
  std::string ignored;
  // -f /dev/null keeps the user's configuration out, and unsetting TMUX hides a session the tests
  // may be running in. Without an output argument, the text goes to a dropped string.
  return RunShell("env -u TMUX LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -u -f /dev/null -L " + socket_ +
                      " " + arguments,
                  output ? output : &ignored, &ignored);
}
