// zipcomment.cpp: the program's own packer for ZIP archives. It puts the
// banner into an archive's comment where the archive lies, rewriting at most
// its last 65,557 bytes, and starts no process.
//
// The end of a ZIP archive as it is read here (offsets in bytes, numbers
// little-endian):
//
//   central directory   its entries, each beginning "PK" 01h 02h
//   ZIP64 end record    only in a ZIP64 archive:
//                        0  4  "PK" 06h 06h
//                        4  8  size of the rest of the record (44 or more)
//                       16  4  number of this disk
//                       20  4  disk on which the central directory starts
//                       24  8  entries on this disk
//                       32  8  entries in all
//                       40  8  size of the central directory
//                       48  8  offset of the central directory
//   ZIP64 locator       only in a ZIP64 archive, right before the end record:
//                        0  4  "PK" 06h 07h
//                        4  4  disk of the ZIP64 end record
//                        8  8  offset of the ZIP64 end record
//                       16  4  number of disks
//   end record          22 bytes:
//                        0  4  "PK" 05h 06h
//                        4  2  number of this disk
//                        6  2  disk on which the central directory starts
//                        8  2  entries on this disk
//                       10  2  entries in all
//                       12  4  size of the central directory
//                       16  4  offset of the central directory
//                       20  2  comment length n
//   comment             n bytes, the last of the file
//
// Nothing points at the end record: readers look back from the end of the
// file for its signature, so the one nearest the end is the record. An
// archive is changed only when that record is whole where its comment length
// says (the comment ends exactly at the end of the file), the central
// directory (or, in a ZIP64 archive, the ZIP64 end record) is found where the
// end record says and ends where the next record begins, and the archive is
// on a single disk.
//
// A power cut may lose any write that was not flushed and reorder the
// others, so a stamp is made of steps that each leave an archive that every
// reader takes whole, with a flush between two steps: in a pass, one flush
// of the whole directory for the steps of all its stamps (areaflush.h); a
// stamp on its own flushes the archive. No step makes the end record promise
// more comment than the file holds, and no step leaves bytes after the
// comment that the next run could not tell for its own:
//   longer comment   1. the bytes of the new comment that reach past the old
//                       one are written after it: readers pass over them;
//                    2. the length, with the rest of the comment.
//   shorter comment  1. the old comment's bytes past the new one's end
//                       become NULs;
//                    2. the length and the comment;
//                    3. the file is cut after the comment.
//   same length      the comment, in one write.
// A cut (or a kill) between two steps leaves bytes after the comment that
// are this banner's own (at their places) or NULs, or NULs after a comment
// of the banner's length. The next run finishes such a stamp instead of
// refusing it; any other bytes after the comment stay refused, since
// nothing tells them from bytes someone else put there. A comment torn
// within one write (old and new bytes under one length) is an archive like
// any other, whose comment the next run replaces.
#include "archive/zipcomment.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "config/configfile.h"
#include "config/runerror.h"
#include "platform/dosservices.h"

std::string ZipBanner;

namespace {

constexpr size_t kEndRecordSize = 22;
constexpr size_t kMaxComment = 65535;
constexpr size_t kLocatorSize = 20;
constexpr size_t kZip64RecordSize = 56;
constexpr uint64_t kZip64RestMin = 44;
// The end record with the longest comment, and a ZIP64 locator before it.
constexpr size_t kTailSize = kLocatorSize + kEndRecordSize + kMaxComment;
// What is read first: enough for the end record, a comment of a few
// kilobytes and the last entries of the central directory. Only an archive
// whose end record is not in it (a longer comment) is read further.
constexpr size_t kFirstRead = 8192;
constexpr size_t kNotFound = static_cast<size_t>(-1);

const uint8_t kEndSignature[] = {'P', 'K', 5, 6};
const uint8_t kLocatorSignature[] = {'P', 'K', 6, 7};
const uint8_t kZip64Signature[] = {'P', 'K', 6, 6};
const uint8_t kDirectorySignature[] = {'P', 'K', 1, 2};

// The archive being stamped: its handle, size, the bytes read from its end
// and where its end record was found.
struct Archive {
  DosHandle Handle = -1;
  int64_t Size = 0;
  int64_t TailAt = 0;  // the file offset of Tail[0]
  std::vector<uint8_t> Tail;
  size_t Record = 0;  // the end record's index in Tail
  size_t CommentLength = 0;
  // How many bytes follow the comment: an unfinished stamp's.
  size_t Trailing = 0;
};

ZipStampResult ZipError(int code) {
  return {ZipStamp::kZipError, code};
}

ZipStampResult DosError(int code) {
  return {ZipStamp::kDosError, code};
}

bool Failed(const ZipStampResult& result) {
  return result.Outcome == ZipStamp::kZipError || result.Outcome == ZipStamp::kDosError;
}

uint64_t Little(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

bool HasSignature(const uint8_t* bytes, const uint8_t (&signature)[4]) {
  return std::memcmp(bytes, signature, 4) == 0;
}

int64_t RecordAt(const Archive& archive) {
  return archive.TailAt + static_cast<int64_t>(archive.Record);
}

// Reads `length` bytes at the offset, from the tail when they lie in it.
ZipStampResult ReadBytes(const Archive& archive, uint64_t offset, size_t length, uint8_t* data) {
  const auto tailAt = static_cast<uint64_t>(archive.TailAt);
  if (offset >= tailAt && offset - tailAt <= archive.Tail.size() &&
      length <= archive.Tail.size() - (offset - tailAt)) {
    std::memcpy(data, archive.Tail.data() + (offset - tailAt), length);
    return {};
  }
  size_t got = 0;
  if (int error = DosReadAt(archive.Handle, static_cast<int64_t>(offset), data, length, got)) {
    return DosError(error);
  }
  return got == length ? ZipStampResult{} : ZipError(kZipNoDirectory);
}

// The last `wanted` bytes of the archive, all of a shorter one.
ZipStampResult ReadTail(Archive& archive, size_t wanted) {
  const size_t length = static_cast<size_t>(std::min<int64_t>(archive.Size, wanted));
  archive.TailAt = archive.Size - static_cast<int64_t>(length);
  archive.Tail.resize(length);
  size_t got = 0;
  if (int error = DosReadAt(archive.Handle, archive.TailAt, archive.Tail.data(), length, got)) {
    return DosError(error);
  }
  if (got != length) return DosError(100);  // cut while it was read
  return {};
}

// Where the signature nearest the end begins in the tail.
size_t LastEndSignature(const std::vector<uint8_t>& tail) {
  for (size_t at = tail.size(); at >= 4; --at) {
    if (HasSignature(&tail[at - 4], kEndSignature)) return at - 4;
  }
  return kNotFound;
}

// Reads as much of the end as the end record needs: the first read, or the
// whole tail when the record is not in it or a ZIP64 locator before it might
// not be.
ZipStampResult ReadEnd(Archive& archive) {
  if (int error = DosFileSize(archive.Handle, archive.Size)) return DosError(error);
  const ZipStampResult first = ReadTail(archive, kFirstRead);
  if (Failed(first)) return first;
  const size_t record = LastEndSignature(archive.Tail);
  if (archive.TailAt == 0 || (record != kNotFound && record >= kLocatorSize)) return first;
  return ReadTail(archive, kTailSize);
}

// Whether the bytes after the comment are what a stamp of this banner cut
// short leaves: each one NUL or the banner's byte at its place in the
// comment, and past the banner's length only NULs.
bool TrailIsUnfinishedStamp(const Archive& archive, size_t start) {
  for (size_t at = start + archive.CommentLength; at < archive.Tail.size(); ++at) {
    const size_t place = at - start;
    const uint8_t byte = archive.Tail[at];
    if (byte != 0 &&
        (place >= ZipBanner.size() || byte != static_cast<uint8_t>(ZipBanner[place]))) {
      return false;
    }
  }
  return true;
}

// The signature nearest the end, and a comment that ends with the file (or
// is followed by an unfinished stamp of this run's banner).
ZipStampResult FindEndRecord(Archive& archive) {
  const std::vector<uint8_t>& tail = archive.Tail;
  archive.Record = LastEndSignature(tail);
  if (archive.Record == kNotFound) return ZipError(kZipNoEndRecord);
  if (archive.Record + kEndRecordSize > tail.size()) return ZipError(kZipCutShort);
  archive.CommentLength = Little(&tail[archive.Record + 20], 2);
  const size_t start = archive.Record + kEndRecordSize;
  const size_t end = start + archive.CommentLength;
  if (end > tail.size()) return ZipError(kZipCutShort);
  if (end < tail.size() && !TrailIsUnfinishedStamp(archive, start)) {
    return ZipError(kZipBytesAfterComment);
  }
  archive.Trailing = tail.size() - end;
  return {};
}

// Where the central directory lies and how it is numbered, from the end
// record or the ZIP64 end record.
struct Directory {
  uint64_t Disk = 0;
  uint64_t StartDisk = 0;
  uint64_t EntriesHere = 0;
  uint64_t Entries = 0;
  uint64_t Size = 0;
  uint64_t Offset = 0;
  uint64_t End = 0;  // where the next record begins
};

ZipStampResult ReadZip64Record(const Archive& archive, Directory& directory) {
  const uint8_t* locator = &archive.Tail[archive.Record - kLocatorSize];
  if (Little(locator + 4, 4) != 0 || Little(locator + 16, 4) > 1) return ZipError(kZipMultiDisk);
  if ((directory.Disk != 0 && directory.Disk != 0xFFFF) ||
      (directory.StartDisk != 0 && directory.StartDisk != 0xFFFF)) {
    return ZipError(kZipMultiDisk);
  }
  const auto locatorAt = static_cast<uint64_t>(RecordAt(archive)) - kLocatorSize;
  const uint64_t recordAt = Little(locator + 8, 8);
  if (locatorAt < kZip64RecordSize || recordAt > locatorAt - kZip64RecordSize) {
    return ZipError(kZipBadZip64Record);
  }
  uint8_t record[kZip64RecordSize];
  const ZipStampResult read = ReadBytes(archive, recordAt, sizeof record, record);
  if (read.Outcome == ZipStamp::kDosError) return read;
  const uint64_t rest = Little(record + 4, 8);
  if (Failed(read) || !HasSignature(record, kZip64Signature) || rest < kZip64RestMin ||
      rest != locatorAt - recordAt - 12) {
    return ZipError(kZipBadZip64Record);
  }
  directory = {Little(record + 16, 4),
               Little(record + 20, 4),
               Little(record + 24, 8),
               Little(record + 32, 8),
               Little(record + 40, 8),
               Little(record + 48, 8),
               recordAt};
  return {};
}

ZipStampResult CheckDirectory(const Archive& archive) {
  const uint8_t* record = &archive.Tail[archive.Record];
  Directory directory = {Little(record + 4, 2),
                         Little(record + 6, 2),
                         Little(record + 8, 2),
                         Little(record + 10, 2),
                         Little(record + 12, 4),
                         Little(record + 16, 4),
                         static_cast<uint64_t>(RecordAt(archive))};
  if (archive.Record >= kLocatorSize &&
      HasSignature(&archive.Tail[archive.Record - kLocatorSize], kLocatorSignature)) {
    const ZipStampResult zip64 = ReadZip64Record(archive, directory);
    if (Failed(zip64)) return zip64;
  }
  if (directory.Disk != 0 || directory.StartDisk != 0 ||
      directory.EntriesHere != directory.Entries) {
    return ZipError(kZipMultiDisk);
  }
  if (directory.Offset > directory.End || directory.Size != directory.End - directory.Offset ||
      (directory.Entries == 0) != (directory.Size == 0)) {
    return ZipError(kZipNoDirectory);
  }
  if (directory.Size == 0) return {};
  uint8_t signature[4];
  const ZipStampResult read = ReadBytes(archive, directory.Offset, sizeof signature, signature);
  if (Failed(read)) return read;
  return HasSignature(signature, kDirectorySignature) ? ZipStampResult{}
                                                      : ZipError(kZipNoDirectory);
}

std::vector<uint8_t> LengthAndComment(size_t length, const uint8_t* comment) {
  std::vector<uint8_t> bytes(2 + length);
  bytes[0] = static_cast<uint8_t>(length & 0xFF);
  bytes[1] = static_cast<uint8_t>(length >> 8);
  if (length > 0) std::memcpy(bytes.data() + 2, comment, length);
  return bytes;
}

const uint8_t* Bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

// The old length and comment again, after a write that failed, and the
// file cut after them (what an unfinished stamp had left after the comment
// goes too); as far as it goes.
void PutBack(const Archive& archive) {
  const std::vector<uint8_t> old =
      LengthAndComment(archive.CommentLength, &archive.Tail[archive.Record + kEndRecordSize]);
  DosWriteAt(archive.Handle, RecordAt(archive) + 20, old.data(), old.size());
  DosTruncate(archive.Handle, RecordAt(archive) + static_cast<int64_t>(kEndRecordSize) +
                                  static_cast<int64_t>(archive.CommentLength));
  DosFlush(archive.Handle);
}

// Whether every byte is NUL.
bool AllNul(const uint8_t* from, const uint8_t* to) {
  return std::all_of(from, to, [](uint8_t byte) { return byte == 0; });
}

// Whether the banner can stand in the archive's comment: the new length and
// the comment's first bytes must not make a signature nearer the end than
// the record's own.
ZipStampResult CheckNewEnd(const Archive& archive) {
  std::vector<uint8_t> end(&archive.Tail[archive.Record],
                           &archive.Tail[archive.Record + kEndRecordSize - 2]);
  const std::vector<uint8_t> tail = LengthAndComment(ZipBanner.size(), Bytes(ZipBanner));
  end.insert(end.end(), tail.begin(), tail.end());
  if (std::search(end.begin() + 1, end.end(), std::begin(kEndSignature), std::end(kEndSignature)) !=
      end.end()) {
    return ZipError(kZipFalseEndRecord);
  }
  return {};
}

// The writes of the step that the archive's state calls for, as described at
// the top. `afterFlush`: the steps before were flushed, so the next one may
// follow. kPending when another step must follow a flush.
ZipStampResult WriteStep(const Archive& archive, bool afterFlush) {
  const uint8_t* old = &archive.Tail[archive.Record + kEndRecordSize];
  const size_t oldLength = archive.CommentLength;
  const size_t length = ZipBanner.size();
  const std::vector<uint8_t> tail = LengthAndComment(length, Bytes(ZipBanner));
  const int64_t lengthAt = RecordAt(archive) + 20;
  const int64_t commentAt = lengthAt + 2;
  const int64_t newEnd = commentAt + static_cast<int64_t>(length);
  const int64_t oldEnd = commentAt + static_cast<int64_t>(oldLength);
  const bool same = length == oldLength && std::equal(old, old + length, Bytes(ZipBanner));
  int error = 0;
  ZipStampResult done{ZipStamp::kStamped, 0};
  if (same) {
    // The banner already; what a cut left after it goes.
    error = DosTruncate(archive.Handle, newEnd);
  } else if (length == oldLength) {
    error = DosWriteAt(archive.Handle, commentAt, tail.data() + 2, length);
    if (error == 0 && archive.Trailing > 0) error = DosTruncate(archive.Handle, newEnd);
  } else if (length > oldLength) {
    const uint8_t* after = old + oldLength;
    const bool roomMade = archive.Trailing == length - oldLength &&
                          std::equal(after, after + archive.Trailing, Bytes(ZipBanner) + oldLength);
    if (afterFlush && roomMade) {
      error = DosWriteAt(archive.Handle, lengthAt, tail.data(), 2 + oldLength);
    } else {
      error = DosWriteAt(archive.Handle, oldEnd, tail.data() + 2 + oldLength, length - oldLength);
      if (error == 0 && archive.Trailing > length - oldLength) {
        error = DosTruncate(archive.Handle, newEnd);
      }
      done = {ZipStamp::kPending, 0};
    }
  } else {
    const bool cleared = archive.Trailing == 0 && AllNul(old + length, old + oldLength);
    if (afterFlush && cleared) {
      error = DosWriteAt(archive.Handle, lengthAt, tail.data(), tail.size());
    } else {
      const std::vector<uint8_t> nuls(oldLength - length, 0);
      error = DosWriteAt(archive.Handle, newEnd, nuls.data(), nuls.size());
      if (error == 0 && archive.Trailing > 0) error = DosTruncate(archive.Handle, oldEnd);
    }
    // The cut after the comment follows once the length is on the disk.
    done = {ZipStamp::kPending, 0};
  }
  if (error != 0) {
    PutBack(archive);
    return DosError(error);
  }
  // Another process that opened the archive meanwhile waits until the hold
  // is let go of: the step is taken back before that.
  if (DosHoldBroken(archive.Handle)) {
    PutBack(archive);
    return DosError(kDosFileInUse);
  }
  return done;
}

// Reads and checks the archive's end, then writes the step its state calls
// for (nothing when examining only), while no other process has the archive open.
ZipStampResult StampStep(DosHandle file, bool examineOnly, bool afterFlush) {
  Archive archive;
  archive.Handle = file;
  if (!examineOnly && DosHoldFile(file) == kDosFileInUse) return DosError(kDosFileInUse);
  ZipStampResult result = ReadEnd(archive);
  if (!Failed(result)) result = FindEndRecord(archive);
  if (!Failed(result)) result = CheckDirectory(archive);
  if (!Failed(result)) {
    const uint8_t* old = &archive.Tail[archive.Record + kEndRecordSize];
    const size_t length = ZipBanner.size();
    if (length == archive.CommentLength && std::equal(old, old + length, Bytes(ZipBanner)) &&
        (examineOnly || archive.Trailing == 0)) {
      result = {ZipStamp::kAlreadyStamped, 0};
    } else {
      result = CheckNewEnd(archive);
      if (!Failed(result) && !examineOnly) result = WriteStep(archive, afterFlush);
    }
  }
  if (!examineOnly) DosReleaseFile(file);
  return result;
}

}  // namespace

std::string ZipCommentFromBanner(const std::string& banner) {
  const std::string text = banner.substr(0, banner.find('\x1A'));
  std::string comment;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      comment += c;
      continue;
    }
    comment += "\r\n";
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return comment;
}

ZipBannerFault CheckZipComment(const std::string& comment) {
  if (comment.size() > kMaxComment) return ZipBannerFault::kTooLong;
  if (comment.find(std::string(std::begin(kEndSignature), std::end(kEndSignature))) !=
      std::string::npos) {
    return ZipBannerFault::kEndSignature;
  }
  return ZipBannerFault::kNone;
}

std::string ZipBannerStopMessage(ZipBannerFault fault) {
  return fault == ZipBannerFault::kTooLong
             ? "DER BANNER iST FUER EiNEN ZiP-KOMMENTAR ZU LANG (UEBER 65535 BYTES)."
             : "DER BANNER ENTHAELT DiE ZiP-ENDEKENNUNG (PK 05h 06h).";
}

bool LoadZipBanner(ZipBannerFault& fault) {
  DosHandle file = -1;
  if (DosOpenFile(RunSettings.BannerPath, DosAccess::Read, file) != 0) return false;
  // One byte more than a comment holds: a banner that long without a Ctrl-Z
  // is too long, whatever follows.
  std::string banner(kMaxComment + 1, '\0');
  size_t got = 0;
  CheckIo(DosReadAt(file, 0, reinterpret_cast<uint8_t*>(banner.data()), banner.size(), got));
  CheckIo(DosClose(file));
  banner.resize(got);
  ZipBanner = ZipCommentFromBanner(banner);
  fault = CheckZipComment(ZipBanner);
  return true;
}

std::string ZipStampErrorName(const ZipStampResult& result) {
  return result.Outcome == ZipStamp::kZipError ? "ZIP ERROR" : "DOS ERROR";
}

std::string ZipCommentCommandFor(const std::string& archive) {
  return std::string(kZipCommentCommand) + " " + archive;
}

// No other process may have the archive open while it is read and written:
// an upload still arriving is not whole, and a download would meet a
// half-written end. On its own, a stamp flushes the archive after each step.
ZipStampResult StampOpenZip(DosHandle file, bool examineOnly) {
  ZipStampResult result = StampStep(file, examineOnly, false);
  if (examineOnly) return result;
  for (int step = 1; result.Outcome == ZipStamp::kPending; ++step) {
    if (int error = DosFlush(file)) return DosError(error);
    result =
        step == kZipStampMostSteps ? ZipError(kZipBytesAfterComment) : StampStep(file, false, true);
    // The last step found the banner in place: the stamp is done.
    if (result.Outcome == ZipStamp::kAlreadyStamped) result = {};
  }
  if (result.Outcome == ZipStamp::kStamped) {
    if (int error = DosFlush(file)) result = DosError(error);
  }
  return result;
}

ZipStampResult StampOpenZipStep(DosHandle file, bool afterFlush) {
  return StampStep(file, false, afterFlush);
}

ZipStampResult StampZipComment(const std::string& path, bool examineOnly) {
  DosHandle file = -1;
  if (int error = DosOpenFile(path, DosAccess::Update, file)) return DosError(error);
  ZipStampResult result = StampOpenZip(file, examineOnly);
  const int closed = DosClose(file);
  if (closed != 0 && !Failed(result)) result = DosError(closed);
  return result;
}
