#pragma once

#include <QString>

// A file name a server or a page suggests, made safe to offer in the save dialog on any of the
// program's systems: no control or direction-changing characters (a name must read as it will
// be stored: "report\u202Efdp.exe" is an .exe, not a .pdf), no characters Windows refuses
// (<>:"/\|?*, which also removes any folder part), no leading dots (no hidden files) and no
// trailing dots or spaces, no device name of Windows as its stem (CON, PRN, AUX, NUL,
// COM1-9, LPT1-9 get a leading underscore), and at most maxFileNameLength characters and
// maxFileNameBytes bytes in UTF-8, shortened in the stem so the extension stays. A name with
// nothing left becomes "download".
QString safeFileName(const QString &suggested);

inline constexpr int maxFileNameLength = 128;
inline constexpr int maxFileNameBytes = 240;

// Whether a new file can be created in folder, asked of the folder itself (a hidden probe file
// that is removed at once): permissions, read-only mounts and full quotas all answer no.
bool canCreateFilesIn(const QString &folder);
