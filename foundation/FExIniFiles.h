#pragma once

#include "foundation/FErrors.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

namespace pelorn {

class TUniqueIniFile;

// A settings file could not be read or written, or a name or value would
// break its line structure.
class EIniFileError : public EInOutError {
public:
    using EInOutError::EInOutError;
};

// The program's settings files (per-user INI, answer files, check rules, ...)
// with typed access in fixed formats that do not depend on the user's locale:
// integers (also hexadecimal), booleans as 1/0, floats with a decimal comma,
// dates "dd.mm.yyyy", times "hh:nn:ss".
//
// Every TExIniFile naming the same file shares one in-memory image of it:
// what one object writes the others read at once. The file is rewritten only
// by UpdateFile or when the last object on a changed image is destroyed; a file
// that was only read is never touched.
//
// Files: a file that is valid UTF-8 (with or without a byte-order mark) is
// read as UTF-8, any other as windows-1250, the code page of older settings
// files; files are always written as UTF-8 with LF line ends. Writing goes to
// a temporary file in the same folder that replaces the old file only when
// complete, so a failed write leaves the old file as it was. A settings
// path that is a symbolic link is neither read nor written (EIniFileError
// "Soubor nastavení %s je symbolický odkaz; program jej nepoužije."), and
// a file above 16 MB is refused as no settings file of the program.
//
// Names and values are stored verbatim; to keep every line one key, a value
// or a section name with a line break, and a key name with a line break, "="
// or a leading "[" are refused with EIniFileError (nothing is changed).
//
// Used from the GUI thread only.
class TExIniFile {
public:
    // Attaches to the shared image of FileName. A name without a folder is
    // taken from the program's settings folder (IniDefaultFolder); an empty
    // name stands for "WIN.INI" there. EIniFileError when an existing file
    // cannot be read.
    explicit TExIniFile(const QString& FileName);
    // Detaches; the last object on a changed image writes it. A failure of that
    // write cannot be raised from here and is reported as a warning: callers
    // that must know call UpdateFile first.
    virtual ~TExIniFile();
    TExIniFile(const TExIniFile&) = delete;
    TExIniFile& operator=(const TExIniFile&) = delete;

    // Writes the image to its file now. EIniFileError when it cannot be
    // written; the file on disk then stays as it was and the image stays
    // changed.
    virtual void UpdateFile();
    // The normalised full path of the file.
    QString GetFileName() const;

    // The value of the first key Ident in Section; Default when the section or
    // key is missing or the value is empty.
    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    // Ident and Value: replaces the first key line or appends one. Ident and an
    // empty Value: deletes the key. An empty Ident: removes the section. All
    // three empty: UpdateFile.
    void WriteString(const QString& Section, const QString& Ident, const QString& Value);
    int ReadInteger(const QString& Section, const QString& Ident, int Default) const;
    void WriteInteger(const QString& Section, const QString& Ident, int Value);
    bool ReadBool(const QString& Section, const QString& Ident, bool Default) const;
    void WriteBool(const QString& Section, const QString& Ident, bool Value);
    virtual double ReadFloat(const QString& Section, const QString& Ident, double Default) const;
    virtual QDate ReadDate(const QString& Section, const QString& Ident, const QDate& Default) const;
    virtual QTime ReadTime(const QString& Section, const QString& Ident, const QTime& Default) const;
    virtual QDateTime ReadDateTime(const QString& Section, const QString& Ident, const QDateTime& Default) const;
    // "0,5", "1E20": up to 15 significant digits with a decimal comma.
    virtual void WriteFloat(const QString& Section, const QString& Ident, double Value);
    // "dd.mm.yyyy", "hh:nn:ss" and both joined by a blank; a null value writes
    // an empty value, which deletes the key, so a later read gives its default.
    virtual void WriteDate(const QString& Section, const QString& Ident, const QDate& Value);
    virtual void WriteTime(const QString& Section, const QString& Ident, const QTime& Value);
    virtual void WriteDateTime(const QString& Section, const QString& Ident, const QDateTime& Value);
    virtual bool ValueExists(const QString& Section, const QString& Ident) const;

    // The key names of the section's lines in order (an empty entry for a line
    // without "="); empty for a missing section.
    void ReadSection(const QString& Section, QStringList& Strings) const;
    void ReadSections(QStringList& Strings) const;
    // The section's lines verbatim.
    void ReadSectionValues(const QString& Section, QStringList& Strings) const;
    void EraseSection(const QString& Section);
    // Deletes the first key Ident; a missing section is created empty.
    void DeleteKey(const QString& Section, const QString& Ident);

private:
    TUniqueIniFile* m_image;  // shared, counted by references
};

// The folder of settings files named without a folder: the program's own
// settings folder of the user. EIniFileError "Unable to retrieve Windows
// directory" when it cannot be determined.
QString IniDefaultFolder();

}  // namespace pelorn
