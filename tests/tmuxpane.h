// tmuxpane.h: a tmux server of the tests' own, on a private socket, with one
// pane of 80 x 25 cells that runs a script; the tests read what the pane
// shows and type keys into it. The server is killed when the object goes,
// whatever the test's outcome.
#pragma once

#include <string>
#include <utility>

#include "tests/terminalscreen.h"

class TmuxPane {
 public:
  TmuxPane();
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Runs the shell script in the pane; false when tmux could not start.
  bool Start(const std::string& script);
  TerminalScreen Capture() const;
  // The cursor as tmux counts: column and row from 0.
  std::pair<int, int> Cursor() const;
  bool AlternateScreen() const;
  // The process that runs the script: the leader of the pane's process group.
  int PanePid() const;
  // Keys by tmux's names (Escape, Up, C-c, Enter).
  void SendKeys(const std::string& keys) const;
  // Text typed literally.
  void Type(const std::string& text) const;
  // Returns once the server has handed on what it was sent before (the keys
  // are in the terminal by then).
  void Sync() const;
  // From now on everything the pane's program sends to the terminal is also
  // written to the file.
  bool PipeOutput(const std::string& path) const;

 private:
  int Tmux(const std::string& arguments, std::string* output = nullptr) const;

  std::string socket_;
  std::string socketPath_;
};
