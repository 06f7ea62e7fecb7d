#pragma once

#include "foundation/FErrors.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// Path and file-name rules of the program, folder copying and deletion,
// searches by mask, temporary and unique names, file facts and free space.
//
// Paths are real Linux paths with "/" between their parts; a folder path
// "with separator" ends in "/". Tree walks never follow symbolic links: a link
// inside a tree is deleted or copied as the link itself, never entered.
// Temporary files are created exclusively, never by a guessed free name.
// Byte counts and sizes are 64-bit.

namespace pelorn {

// An operating-system service the program needs could not be set up (the
// routines that can fail in ordinary use report by their result instead).
class EOSError : public Exception {
public:
    explicit EOSError(const QString& message, int code = 0) : Exception(message), m_code(code) {}
    int Code() const { return m_code; }  // errno, 0 when not known

private:
    int m_code;
};

// --- Paths and names -------------------------------------------------------

// The 12 characters that may not occur in file names, in this order:
// / \ : * ? " < > [ ] | '
QString ForbiddenFileNameChars();

// Path + "/" unless Path is empty or already ends in "/".
QString AddBackslash(const QString& path);
// True for an absolute path (beginning with "/"); False for the empty text.
bool IsFullPath(const QString& path);
// True when the path exists and is a folder (a link to a folder counts).
bool DirExists(const QString& path);
// Folder of the running executable, with separator.
QString GetExeDir();
// The system's temporary folder, with separator.
QString GetTempDir();
// The canonical form of an existing path (links resolved); empty when the
// path does not exist. Linux has no short names; this is the form that names
// the same file independently of how it was reached.
QString GetShortPath(const QString& path);
// S cut before its last "." (wherever it is); unchanged without ".".
QString RemoveFileExt(const QString& s);
// The file name of Path without its extension.
QString ExtractFileNameNoExt(const QString& path);
// S is not empty and contains no forbidden character except "/" and ":",
// which are allowed as parts of a path.
bool IsValidFileName(const QString& s);
// S without any forbidden character.
QString RemoveInvalidFileChars(const QString& s);
// Each forbidden character becomes "%" and its 1-based position in the set as
// one upper-case hexadecimal digit (1..C); "%" becomes "%%".
QString EncodeFileNameChars(const QString& s);
// Reverses EncodeFileNameChars: "%" + 1..C gives the character, "%%" gives
// "%", "%" + anything else drops both; a "%" at the very end stays.
QString DecodeFileNameChars(const QString& s);
// N in upper-case hexadecimal digits without leading zeros.
QString IntToHexDigits(qint64 n);
// The integer of S read as hexadecimal; 0 when S is no hexadecimal number.
qint64 HexToInt(const QString& s);
// True when S contains any character of Chars.
bool ContainsAnyChar(const QString& s, const QString& chars);
// The two paths name the same folder: both made absolute and clean, the
// existing part of each with its links resolved. File names on Linux differ
// by case, so the comparison keeps case.
bool SamePath(const QString& a, const QString& b);
// Path is Dir or lies inside it (normalised as in SamePath; whole folder
// names only, so /AB/x is not within /A).
bool IsPathWithin(const QString& path, const QString& dir);

// --- Counts ---------------------------------------------------------------

// Adds two counts of which a negative one marks a failure that stays
// negative: A < 0 gives A - |B|; else B < 0 gives B - |A|; else A + B.
qint64 AddSignedCounts(qint64 a, qint64 b);

// --- Files and folders -----------------------------------------------------

// FileName itself when no such file exists; otherwise the first free
// "name (n).ext" for n = 2, 3, ... in the same folder.
QString UniqueFileName(const QString& fileName);
// Creates a new empty file in Dir exclusively (a random name beginning with
// "_" and ending in Ext, readable and writable by the user only) and returns
// its path; empty when it cannot be created. The caller owns the file.
QString MakeTempFileName(const QString& dir, const QString& ext);
// A file can be created in Dir (and is deleted again).
bool IsDirWritable(const QString& dir);
// Creates Dir/Name (Name without forbidden characters, trimmed, "_Dir0" when
// nothing remains); when that exists, the first free "_Dir<n><name>" for
// n = 1, 2, ...; missing parents are created. Returns the path, or the empty
// text when the folder could not be created.
QString CreateUniqueSubDir(const QString& dir, const QString& name);
// Deletes Dir with everything in it. Links are deleted as links, never
// entered; a folder without write permission for the user is given it so that
// its entries can go. Any failure gives False, the rest is still deleted.
// Dir itself being a link deletes just the link.
bool DeleteDirTree(const QString& dir);
// Copies the entries of Src whose names do not begin with "." into Dst
// (created with its parents), folders recursively, files with overwriting.
// A link is copied as a link with the same target; other special files are
// skipped. Returns the bytes of the files copied; -1 when Src does not exist,
// names the same folder as Dst, or Dst lies within Src. A file or folder that
// cannot be copied makes the result negative (AddSignedCounts); the rest is
// still copied.
qint64 CopyDirTree(const QString& src, const QString& dst);
// Full paths of the subfolders of Dir (names not beginning with "."), each
// followed by its own subfolders when Recursive. Links are not subfolders.
void ListSubDirs(const QString& dir, QStringList& list, bool recursive);
// Adds Dir/name to List for every entry matching Mask (MatchesMask), names
// beginning with "." skipped; with Recursive subfolders are searched (not
// listed, links never entered), without it matching folders are listed too.
// Returns the count, or -1 when Dir does not exist. Runs no events.
qint64 FindFilesByMask(const QString& dir, const QString& mask, bool recursive, QStringList& list);
// True when Dir does not exist or holds no file in its whole tree.
bool DirHasNoFiles(const QString& dir);
// Copies every file (not folder) of SrcDir matching Mask into DstDir
// (created with its parents) with overwriting. Returns the number copied;
// -1 when SrcDir does not exist, DstDir cannot be created, or as soon as one
// copy fails (the rest is not copied). The mask "*.*" matches every name.
qint64 CopyFilesByMask(const QString& srcDir, const QString& dstDir, const QString& mask);
// Deletes every file of Dir matching Mask; returns the number deleted, 0 when
// nothing matches, -1 once any deletion failed (later ones still happen).
qint64 DeleteFilesByMask(const QString& dir, const QString& mask);
// Replaces the file with the UTF-8 bytes of S; the old content stays intact
// until the new one is completely written. False when it cannot be written.
bool SaveStrToFile(const QString& fileName, const QString& s);
// Appends the UTF-8 bytes of S to the file, creating it when missing; other
// appenders of the program wait meanwhile.
bool AppendStrToFile(const QString& fileName, const QString& s);
// Size in bytes; -1 when not found.
qint64 GetFileSizeOf(const QString& fileName);
// False when not found. Size is set for files and folders; the date (last
// modification, local time) for files only: a folder leaves it untouched.
bool GetFileSizeAndDate(const QString& fileName, qint64& size, QDateTime& dateTime);
// The file's modification time; throws EInOutError for a missing file.
QDateTime GetFileDateTime(const QString& fileName);
// The fixed version of the file's version information as "%d.%d.%d.%d"
// (major, minor, release, build); empty when the file has none.
QString GetFileVersionText(const QString& fileName);
// Same size and bytes; two empty files are equal. A file that cannot be
// opened throws EInOutError.
bool SameFileContent(const QString& a, const QString& b);

// --- Zip archives ----------------------------------------------------------

// A zip archive of the listed files (no recursion into folders) with the
// deflate level PackLevel and the archive comment Comment. StorePaths keeps
// each file's folder path (without the leading "/") in its entry name;
// otherwise only the file name is stored. The new archive replaces an
// existing ZipName only once it is complete, so a failure keeps the old one.
// True on success; otherwise false with the reason in ErrorText.
bool ZipFiles(const QString& zipName, const QStringList& files, const QString& comment, int packLevel, bool storePaths,
              QString& errorText);

// --- Drives ---------------------------------------------------------------

// The file system holding Path is a network file system (NFS, SMB/CIFS, ...).
bool IsNetworkDrive(const QString& path);
// The file system holding Path is on a fixed disk or the network, not on a
// removable medium.
bool IsFixedOrNetworkDrive(const QString& path);
// The file system holding Path is on a removable medium smaller than 2400 KB.
bool IsFloppyDrive(const QString& path);
// Free megabytes available to the user on the file system holding Path (its
// nearest existing folder), bytes / 1,048,576 rounded; -1 when unknown.
qint64 DiskFreeMegabytes(const QString& path);

}  // namespace pelorn
