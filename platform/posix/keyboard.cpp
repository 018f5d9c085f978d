// keyboard.cpp: keys from the terminal on standard input. Plain bytes are
// keys of their own; escape sequences of the cursor and function keys become
// one extended key (0, then a scan code as the PC keyboard gives it).
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/posix/posixhost.h"

namespace {

constexpr uint8_t kEscape = 27;
constexpr int kSequenceWaitMs = 25;  // how long the rest of a sequence may take
constexpr uint8_t kUnknownKey = 0xFF;
constexpr uint8_t kCtrlAtScan = 3;
constexpr size_t kMaxParameters = 16;

struct KeyCode {
  int Key;  // final byte, or the number before "~"
  uint8_t Scan;
};

// ESC [ letter and ESC O letter.
constexpr KeyCode kLetterKeys[] = {
    {'A', 72}, {'B', 80}, {'C', 77}, {'D', 75}, {'H', 71}, {'F', 79},
    {'E', 76}, {'P', 59}, {'Q', 60}, {'R', 61}, {'S', 62},
};
// ESC [ number ~.
constexpr KeyCode kNumberKeys[] = {
    {1, 71},  {2, 82},  {3, 83},  {4, 79},  {5, 73},   {6, 81},   {7, 71},
    {8, 79},  {11, 59}, {12, 60}, {13, 61}, {14, 62},  {15, 63},  {17, 64},
    {18, 65}, {19, 66}, {20, 67}, {21, 68}, {23, 133}, {24, 134},
};

uint8_t Lookup(const KeyCode* table, size_t count, int key) {
  for (size_t i = 0; i < count; ++i) {
    if (table[i].Key == key) return table[i].Scan;
  }
  return kUnknownKey;
}

uint8_t LetterKey(int letter) {
  return Lookup(kLetterKeys, sizeof kLetterKeys / sizeof kLetterKeys[0], letter);
}

// One byte within the time; false when none came.
bool NextByte(uint8_t& byte, int timeoutMs) {
  struct pollfd input {
    STDIN_FILENO, POLLIN, 0
  };
  int ready;
  while ((ready = poll(&input, 1, timeoutMs)) < 0) {
    if (errno != EINTR || PosixInterrupted()) return false;
  }
  if (ready == 0 || !(input.revents & POLLIN)) return false;
  ssize_t got;
  while ((got = read(STDIN_FILENO, &byte, 1)) < 0) {
    if (errno != EINTR || PosixInterrupted()) return false;
  }
  return got == 1;
}

// The rest of ESC [: parameter and intermediate bytes up to the final byte.
uint8_t ReadControlSequence() {
  std::string parameters;
  uint8_t byte;
  if (!NextByte(byte, kSequenceWaitMs)) return kUnknownKey;
  if (byte == '[') {  // the Linux console's F1..F5: ESC [ [ A..E
    if (!NextByte(byte, kSequenceWaitMs)) return kUnknownKey;
    return byte >= 'A' && byte <= 'E' ? static_cast<uint8_t>(59 + byte - 'A') : kUnknownKey;
  }
  while (byte < 0x40 || byte > 0x7E) {
    if (parameters.size() < kMaxParameters) parameters += static_cast<char>(byte);
    if (!NextByte(byte, kSequenceWaitMs)) return kUnknownKey;
  }
  if (byte != '~') return LetterKey(byte);
  int number = 0;
  for (char c : parameters) {
    if (c < '0' || c > '9') break;  // modifiers after ";" do not change the key
    number = number * 10 + (c - '0');
  }
  return Lookup(kNumberKeys, sizeof kNumberKeys / sizeof kNumberKeys[0], number);
}

// Turns one byte that arrived, and what belongs to it, into key codes. A NUL
// byte (Ctrl-Space, Ctrl-@) is a key of its own: the extended key 0, 3, as
// the PC keyboard gives Ctrl-@.
void Decode(uint8_t byte) {
  if (byte == 0) {
    QueueKey(0);
    QueueKey(kCtrlAtScan);
    return;
  }
  if (byte != kEscape) {
    QueueKey(byte);
    return;
  }
  uint8_t next;
  if (!NextByte(next, kSequenceWaitMs)) {
    QueueKey(kEscape);  // a lone Esc
    return;
  }
  if (next == '[') {
    QueueKey(0);
    QueueKey(ReadControlSequence());
    return;
  }
  if (next == 'O') {
    uint8_t letter;
    QueueKey(0);
    QueueKey(NextByte(letter, kSequenceWaitMs) ? LetterKey(letter) : kUnknownKey);
    return;
  }
  QueueKey(kEscape);  // Esc followed by some other key
  Decode(next);
}

// Takes everything that has arrived; waits up to timeoutMs for the first
// byte. Returns whether anything came.
bool Gather(int timeoutMs) {
  bool any = false;
  uint8_t byte;
  while (NextByte(byte, timeoutMs)) {
    Decode(byte);
    any = true;
    timeoutMs = 0;
  }
  return any;
}

}  // namespace

bool HostReadKeys(bool wait) {
  if (Gather(wait ? -1 : 0) || !wait) return true;
  // poll reported a hang-up or an error, not a key: there will be none.
  struct pollfd input {
    STDIN_FILENO, POLLIN, 0
  };
  return !(poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)));
}
