; FILEAREA.CTL: the download directories of the board, one DOWNLOAD line
; each (up to 500). Every other line is ignored, so the file-area control
; file of a board's software serves as it is.
DOWNLOAD /srv/bbs/files/games
DOWNLOAD /srv/bbs/files/tools
