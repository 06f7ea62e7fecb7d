#pragma once

#include "foundation/fand/QGFandData.h"

#include <QStringList>

// The catalogs and company lists of the older products, each a FAND data file
// of a fixed layout. A catalog has one record per table: the task it belongs
// to, the table name by which it is looked up, a two-digit folder code Ar,
// the stored path and a label.
namespace pelorn::exchange {

class TFandCatalog : public TFandData {
public:
    // The catalog file of the folder (no delete flag), with its five fields.
    TFandCatalog(const QString& dir, const QString& fileName);

    // The DOS edition's version (5 to 13) or the other product's year.
    int Version() const { return m_version; }
    void SetVersion(int version) { m_version = version; }

    // Goes to the first record and walks until NazevSouboru (trimmed) equals
    // the name exactly, case included: true with that entry current, false
    // at the end.
    bool LocateFile(const QString& name);

    // The fields of the current entry.
    QString EntryTable() const;  // NazevSouboru, trimmed
    QString EntryAr() const;     // the two digits of Ar
    QString EntryPath() const;   // Cesta, trimmed
    // The file-name part of Cesta (after its last "\", "/" or ":"); empty
    // when that is no usable file name ("." or "..").
    QString EntryFileName() const;

    bool IsProgramEntry() const;        // Ar "09" or "99"
    bool IsDataFolderEntry() const;     // Ar beginning with "1"
    bool IsFlatEntry() const;           // Ar "01" or "03"
    bool IsAddressFolderEntry() const;  // Ar "01" or "02"

    // The folder of the current entry of a DOS-edition catalog: the program
    // tables in ProgramRoot's "DATAPRG", the company's data tables in
    // dataDir, everything else in companyDir.
    QString EntryDataDir(const QString& programRoot, const QString& companyDir, const QString& dataDir) const;
    // The full path of the current entry's file in the other product:
    // Ar "01" addressDir/File, "02" addressDir/key/File, "03" root/File,
    // otherwise root/key/File. Empty when the key or the file name is not a
    // single plain name (a stored value never leads outside these folders).
    QString VormEntryPath(const QString& root, const QString& addressDir, const QString& key) const;
    // Cesta of the entry "ADR01" (separators turned into "/"), empty when
    // the catalog has none. Moves the current entry.
    QString AddressDataPath();

private:
    int m_version = 0;
    TFandFieldA* m_nazevSouboru;  // owned by Fields()
    TFandFieldN* m_ar;
    TFandFieldA* m_cesta;
};

// "S.CAT" of the DOS edition's program folder.
class TPelorn5xCatalog : public TFandCatalog {
public:
    TPelorn5xCatalog(const QString& dir, int version);
};

// The other product's catalog of the year: "vorm98.cat", "vorm99.cat",
// "vorm2000.cat" ... "vorm2007.cat"; any other year has no file and never
// opens.
class TVormCatalog : public TFandCatalog {
public:
    TVormCatalog(const QString& dir, int year);
    static QString CatalogFileOfYear(int year);
};

// The program key under which the import metadata keep the layouts of a
// source's tables: "Pelorn5" ... "Pelorn13" for the DOS edition's versions,
// "Vorm98", "Vorm99", "Vorm2K", "Vorm2001" ... "Vorm2005" for the other
// product's years (2006 and 2007 use "Vorm2005"); empty outside the ranges.
QString PelornProgramKey(int version);
QString VormProgramKey(int year);

// The company list "FIRMY.000" of the DOS edition: "Adresář" (folder base
// name), "Rok" (two-digit year), "Název", "Vyb" (selection mark) and the old
// program's coded "Heslo", which the conversion never reads.
class TPelorn7Firmy : public TFandData {
public:
    explicit TPelorn7Firmy(const QString& dir);
};
class TPelorn8Firmy : public TPelorn7Firmy {
public:
    using TPelorn7Firmy::TPelorn7Firmy;
};

// The other product's company lists: "Dir" (company folder) and "Firma".
class TVormFirmy : public TFandData {
public:
    TVormFirmy(const QString& dir, const QString& fileName, bool hasDeleteFlag);
};
// From 2000 also a date-and-time "Datum" and a 3-digit number "Cislo".
class TVorm2000Firmy : public TVormFirmy {
public:
    TVorm2000Firmy(const QString& dir, const QString& fileName, bool hasDeleteFlag);
};
class TVorm2001Firmy : public TVorm2000Firmy {
public:
    using TVorm2000Firmy::TVorm2000Firmy;
};
// From 2002 also the selection mark "Vyber".
class TVorm2002Firmy : public TVorm2000Firmy {
public:
    TVorm2002Firmy(const QString& dir, const QString& fileName, bool hasDeleteFlag);
};
class TVorm2003Firmy : public TVorm2002Firmy {
public:
    using TVorm2002Firmy::TVorm2002Firmy;
};
class TVorm2004Firmy : public TVorm2003Firmy {
public:
    using TVorm2003Firmy::TVorm2003Firmy;
};
class TVorm2005Firmy : public TVorm2003Firmy {
public:
    using TVorm2003Firmy::TVorm2003Firmy;
};
class TVorm2006Firmy : public TVorm2003Firmy {
public:
    using TVorm2003Firmy::TVorm2003Firmy;
};
class TVorm2007Firmy : public TVorm2003Firmy {
public:
    using TVorm2003Firmy::TVorm2003Firmy;
};

// The companies of an old installation that the conversion offers: the key
// of each company (the folder name by which its data are found), the same
// key as shown, and the company name.
struct TOldCompanyList {
    QStringList Keys, ShownKeys, Names;
};

enum class TOldCompanyListResult {
    Ok,
    CannotOpen,  // the list file did not open ("Nelze otevřít %s." with the path)
    Empty,       // no company ("Instalace neobsahuje žádnou evidovanou firmu.")
};

// The DOS edition's companies from "FIRMY.000" of folder's "DATAPRG": key
// "Adresář" + "." + "Rok" (both trimmed, NOVAK.07). path: the list file.
TOldCompanyListResult ReadPelornCompanyList(const QString& folder, TOldCompanyList& list, QString& path);
// The other product's companies of the catalog's year from "FIRMY.000" of
// the product folder (1998 to 2000) or of its "{GLOB}" (2001 to 2007); when
// the folder has a "{DATA}" sub-folder the list begins with "{DATA}", named
// "Vlastní firma". Every record gives key "Dir" and name "Firma".
TOldCompanyListResult ReadVormCompanyList(const QString& folder, int year, TOldCompanyList& list, QString& path);
// The 2007 edition's companies from its Paradox table "GFirmy.db" of the
// folder's "DATAPRG\GDATA\S" (names found without regard to case): key
// "Adresar" (trimmed; a key that is not one plain folder name is left out,
// since it names the company's folder under the installation's "DATA"),
// name "Nazev". A table that is missing, damaged or protected does not open
// (error: the reader's message; path: the table's path).
TOldCompanyListResult ReadPelorn2007CompanyList(const QString& folder, TOldCompanyList& list, QString& path,
                                                QString* error = nullptr);

}  // namespace pelorn::exchange
