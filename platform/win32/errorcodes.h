// errorcodes.h: turns Windows error numbers into the program's error codes.
// Free of Windows types, so that tests can check the table.
#pragma once

// 2 to 6 pass through, the critical errors 19 to 31 become 150 to 162, a
// full disk 101; any other number keeps its value.
int Win32ErrorCode(unsigned long error);
