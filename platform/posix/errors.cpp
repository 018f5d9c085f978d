// errors.cpp: turns errno values into the program's error codes.
#include <cerrno>

#include "platform/posix/posixhost.h"

namespace {

struct ErrnoCode {
  int Errno;
  int Code;
};

// Values not listed keep their own number.
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, 2}, {ENOTDIR, 3},  {EMFILE, 4},   {ENFILE, 4},  {EACCES, 5},  {EPERM, 5}, {EISDIR, 5},
    {EBADF, 6},  {ENOSPC, 101}, {EDQUOT, 101}, {EFBIG, 101}, {EROFS, 150}, {EIO, 162},
};

}  // namespace

int PosixErrorCode(int err) {
  for (const ErrnoCode& entry : kErrnoCodes) {
    if (entry.Errno == err) return entry.Code;
  }
  return err;
}
