// zipcomment.h: the program's own packer for ZIP archives ("=ZIPCOMMENT"):
// the banner put into an archive's comment where the archive lies, without
// starting a process.
#pragma once

#include <string>

#include "platform/dosservices.h"

// The banner as a ZIP comment, made once before the pass.
extern std::string ZipBanner;

// The comment that a DOS reader expects of a banner: every line end CR LF
// (a lone CR or LF becomes CR LF), a Ctrl-Z and everything after it dropped,
// every other byte kept.
std::string ZipCommentFromBanner(const std::string& banner);

enum class ZipBannerFault {
  kNone,
  kTooLong,       // more than 65,535 bytes
  kEndSignature,  // holds "PK" 05h 06h, which readers would take for the archive's end
};
ZipBannerFault CheckZipComment(const std::string& comment);

// The message of the stop before the pass for a banner that cannot be a
// comment.
std::string ZipBannerStopMessage(ZipBannerFault fault);

// Reads the banner file into ZipBanner and says whether it can be a comment.
// False when the file cannot be opened; a failed read ends the run.
bool LoadZipBanner(ZipBannerFault& fault);

// Why an archive was not stamped, shown and logged as "ZIP ERROR (#n)".
enum ZipErrorCode {
  kZipNoEndRecord = 1,        // no end record in the last 65,557 bytes: not a ZIP archive
  kZipBytesAfterComment = 2,  // the comment ends before the end of the file
  kZipCutShort = 3,           // the end record or its comment reaches past the end of the file
  kZipMultiDisk = 4,          // an archive on more than one disk
  kZipNoDirectory = 5,        // no central directory where the end record says
  kZipBadZip64Record = 6,     // the ZIP64 end record is missing or damaged
  kZipFalseEndRecord = 7,     // the new comment would give the archive a second end record
};

enum class ZipStamp {
  kStamped,         // the comment is the banner now, on the disk
  kPending,         // a step is written; the next may follow once it is flushed
  kAlreadyStamped,  // it was already: nothing was written
  kZipError,        // the archive is not whole at its end: Code is a ZipErrorCode
  kDosError,        // a file operation failed: Code is its error code
};

struct ZipStampResult {
  ZipStamp Outcome = ZipStamp::kStamped;
  int Code = 0;
};

// How a stamp that failed is shown and logged: "ZIP ERROR" or "DOS ERROR".
std::string ZipStampErrorName(const ZipStampResult& result);
// The command word and the archive, as a failed stamp's log line names them.
std::string ZipCommentCommandFor(const std::string& archive);

// Puts ZipBanner into the comment of the archive at the path. An archive
// that is not whole at its end is left as it is; a write that fails is
// undone as far as it can be. Examining only (`examineOnly`, what the dry
// run asks), it opens and examines the archive as a stamp does and gives the
// same answer, but writes nothing.
ZipStampResult StampZipComment(const std::string& path, bool examineOnly = false);
// The most steps of a stamp, each followed by a flush (a shorter comment
// takes three): an archive that another process keeps changing between two
// of them is given up.
constexpr int kZipStampMostSteps = 4;

// The same on an archive open for writing in place (DosAccess::Update),
// which stays open.
ZipStampResult StampOpenZip(DosHandle file, bool examineOnly = false);
// One step of the stamp on such an archive, for a pass that flushes a whole
// directory between two steps: kPending when another step must follow once
// this one is flushed (then called with `afterFlush`), kStamped when the
// comment is the banner once this step is flushed. Each step leaves the
// archive whole, whenever a power cut comes.
ZipStampResult StampOpenZipStep(DosHandle file, bool afterFlush);
