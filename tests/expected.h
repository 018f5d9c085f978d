// expected.h: the program's texts as the tests expect them on the screen,
// in the log and in index files, in one place for the tests of every host.
#pragma once

#include <string>

// The stops before the pass.
inline const std::string kNoConfig = "Config-Datei nicht vorhanden.";
inline const std::string kNoBanner = "DER ANGEGEBENE BANNER KONNTE NiCHT GEOEFFNET WERDEN.";
inline const std::string kNoList =
    "DiE ANGEGEBEN FiLEAREA.CTL-DATEi KONNTE NiCHT GEOEFFNET WERDEN.";
inline const std::string kNoPackers = "ES WURDEN KEiNE PACKER iN DER CONFiG-DATEi ANGEGEBEN.";
inline const std::string kZipBannerTooLong =
    "DER BANNER iST FUER EiNEN ZiP-KOMMENTAR ZU LANG (UEBER 65535 BYTES).";
inline const std::string kZipBannerSignature =
    "DER BANNER ENTHAELT DiE ZiP-ENDEKENNUNG (PK 05h 06h).";

// The pass and its end.
inline const std::string kInvalidDirectory = "UNGUELTiGES VERZEiCHNiS!";
inline const std::string kFarewell = "ViELEN DANK FUER DAS BENUTZEN VON Pennonix!";
// The status field once a break ends the run, after the packer that runs.
inline const std::string kRunEnding = "ABBRUCH... BiTTE WARTEN!";
// The status field, and the log line after "! ", for an area that another
// run works on.
inline const std::string kAreaLocked = "VERZEiCHNiS iN ARBEiT!";

// The runtime-error screen, rows 4 and 5.
inline const std::string kErrorTitle = std::string(38, ' ') + "Shit!";
inline const std::string kErrorApology =
    std::string(10, ' ') + "A error occured. Please be so nice and let me know about it.";

// The printed row of a message centred on the screen.
inline std::string Centred(const std::string& message) {
  return std::string(40 - message.size() / 2, ' ') + message;
}

// The bars around the log's run header and footer, and a pattern for the
// date and time between them.
inline const std::string kLogBarOpen =
    "\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB1\xB1\xB1\xB1\xB1\xB1\xB2\xB2\xB2\xB2\xB2\xDB[ ";
inline const std::string kLogBarClose =
    " ]\xDB\xB2\xB2\xB2\xB2\xB2\xB1\xB1\xB1\xB1\xB1\xB1\xB0\xB0\xB0\xB0\xB0\xB0\xB0";
inline const std::string kLogDateTime = R"(\d{1,2}\.\d{1,2}\.\d{4} \d\d:\d\d:\d\d)";

// The log's lines, each written with CR LF: the run header and footer (the
// date and time as the log writes them), a directory's first and last line,
// the lines of a stamped archive, and the line of an Esc.
inline std::string LogHeader(const std::string& dateTime) {
  return kLogBarOpen + dateTime + " - Pennonix v1.00" + kLogBarClose + "\r\n";
}
inline std::string LogFooter(const std::string& dateTime, const std::string& elapsed) {
  return kLogBarOpen + dateTime + " - on for " + elapsed + kLogBarClose + "\r\n\r\n";
}
inline std::string LogAreaStart(const std::string& dir) {
  return "\xDA " + dir + "..\r\n";
}
inline const std::string kLogAreaEnd = "\xC0--\r\n";
inline std::string LogChanged(const std::string& name) {
  return "  CHANGED BANNER AT " + name + "\r\n";
}
inline std::string LogIndexed(const std::string& name) {
  return "  CHANGED AND iNDEXED " + name + "\r\n";
}
inline const std::string kLogEsc = "user pressed [esc]\r\n";

// One 13-byte record of an index file: length byte, name, then the tail
// bytes given (zeros when none are).
inline std::string IndexRecord(const std::string& name, const std::string& tail = "") {
  std::string record(1, static_cast<char>(name.size()));
  record += name + tail;
  record.resize(13, '\0');
  return record;
}
