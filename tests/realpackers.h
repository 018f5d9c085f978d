// realpackers.h: Debian's packers as the end-to-end tests use them: how each
// makes an archive of one file, tests it, and lists what it holds, so that
// a test can see the banner in it (as its comment, or as a member).
#pragma once

#include <string>

#include "tests/testsupport.h"

inline const char* const kBannerText = "Downloaded from THE TEST BOARD";

struct RealPacker {
  const char* Ext;
  const char* Make;  // %A the archive, %F the file put in
  const char* Test;
  const char* List;
  const char* Shows;  // what the listing holds once the archive is stamped
};

inline const RealPacker kRealPackers[] = {
    {"ZIP", "zip -q %A %F", "unzip -tqq %A", "unzip -z %A", kBannerText},
    {"ARJ", "arj a -y %A %F", "arj t -y %A", "arj l %A", kBannerText},
    {"7Z", "7zz a -bd %A %F", "7zz t %A", "7zz l %A", "BANNER.TXT"},
    {"LZH", "lha aq %A %F", "lha t %A", "lha l %A", "BANNER.TXT"},
};

inline const RealPacker* RealPackerFor(const std::string& ext) {
  for (const RealPacker& packer : kRealPackers) {
    if (ext == packer.Ext) return &packer;
  }
  return nullptr;
}

inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The packer's command form for the archive (and the file put in).
inline std::string PackerCommand(const char* form, const std::string& archive,
                                 const std::string& file = "") {
  return Replaced(Replaced(form, "%A", ShellQuote(archive)), "%F", ShellQuote(file));
}

// Makes the archive of `file` (a name in `dir`, where the packer runs).
inline int MakeRealArchive(const RealPacker& packer, const std::string& archive,
                           const std::string& dir, const std::string& file) {
  return RunShell("cd " + ShellQuote(dir) + " && " + PackerCommand(packer.Make, archive, file) +
                  " >/dev/null 2>&1");
}

// Whether the archive tests whole and holds the banner.
inline bool CarriesBanner(const RealPacker& packer, const std::string& archive,
                          std::string& output) {
  if (RunShell(PackerCommand(packer.Test, archive) + " 2>&1", &output) != 0) return false;
  return RunShell(PackerCommand(packer.List, archive) + " 2>&1", &output) == 0 &&
         output.find(packer.Shows) != std::string::npos;
}
