/*
 * Reads the file catalogues and company lists of older program generations. Each record type is
 * described in its constructor, where AddField registers the fields at fixed byte offsets. The
 * Entry functions of TFandCatalog work on the current record, so LocateFile or a First/Next loop
 * has to position the catalogue first. The Read functions choose the record type and folder, then
 * fill the parallel lists Keys, ShownKeys and Names, in which one index means one company. They
 * also set the path before opening the file, so the caller has it when opening fails.
 */
#include "foundation/fand/QGFandCatalog.h"

#include "foundation/FFileUtils.h"
#include "platform/db/Storage.h"
#include "platform/paradox/ParadoxTable.h"

#include <QDir>
#include <QFileInfo>

namespace pelorn::exchange {

using namespace Qt::Literals::StringLiterals;

namespace {

// Ownership passes to the data's field collection; the returned pointer only refers to the field
// and is valid as long as the collection keeps it. It is fetched before the move, which empties
// the unique_ptr.
template <typename Field, typename... Args>
Field* AddField(TFandData& data, Args&&... args)
{
    auto field = std::make_unique<Field>(&data, std::forward<Args>(args)...);
    Field* raw = field.get();
    data.Fields().Add(std::move(field));
    return raw;
}

// One plain name of a folder or file: no separator, drive or parent step.
bool IsPlainName(const QString& name)
{
    // A name that passes adds exactly one level below the folder it is joined to; "..", "A\B" and
    // "C:A" are refused.
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') && !name.contains(u'\\') &&
           !name.contains(u':');
}

QString JoinPath(const QString& folder, const QString& name) { return AddBackslash(folder) + name; }

}  // namespace

// Each offset is the end of the field before: 8 + 8 = 16, the two-digit Ar takes the single byte
// 16, and 17 + 79 = 96. Changing one length shifts all fields after it. Only the fields that the
// Entry functions read are kept as pointers.
TFandCatalog::TFandCatalog(const QString& dir, const QString& fileName) : TFandData(dir, fileName, false)
{
    AddField<TFandFieldA>(*this, u"NazevUlohy"_s, 0, 8, false);
    m_nazevSouboru = AddField<TFandFieldA>(*this, u"NazevSouboru"_s, 8, 8, false);
    m_ar = AddField<TFandFieldN>(*this, u"Ar"_s, 16, 2);
    m_cesta = AddField<TFandFieldA>(*this, u"Cesta"_s, 17, 79, false);
    AddField<TFandFieldA>(*this, u"Navesti"_s, 96, 11, false);
}

// On success the matching record stays current for the Entry functions; after a failed search the
// catalogue stands at its end. The comparison is case-sensitive, and the first match wins.
bool TFandCatalog::LocateFile(const QString& name)
{
    if (!Active())
        return false;
    for (First(); !Eof(); Next())
        if (EntryTable() == name)
            return true;
    return false;
}

QString TFandCatalog::EntryTable() const { return m_nazevSouboru->AsString(); }

// The tests below compare this with two-character texts such as "01", so the leading zero matters.
QString TFandCatalog::EntryAr() const { return m_ar->AsRawString(); }

QString TFandCatalog::EntryPath() const { return m_cesta->AsString(); }

QString TFandCatalog::EntryFileName() const
{
    const QString path = EntryPath();
    qsizetype cut = -1;
    // The last separator of any kind decides: "C:\DATA\X.000" and "C:X.000" both give "X.000".
    // Without a separator cut stays -1 and the whole text is taken. A path that ends in a
    // separator gives an empty name.
    for (QChar separator : {u'\\', u'/', u':'})
        cut = std::max(cut, path.lastIndexOf(separator));
    const QString name = path.mid(cut + 1);
    return IsPlainName(name) ? name : QString();
}

bool TFandCatalog::IsProgramEntry() const
{
    const QString ar = EntryAr();
    return ar == u"09"_s || ar == u"99"_s;
}

bool TFandCatalog::IsDataFolderEntry() const { return EntryAr().startsWith(u'1'); }

bool TFandCatalog::IsFlatEntry() const
{
    const QString ar = EntryAr();
    return ar == u"01"_s || ar == u"03"_s;
}

bool TFandCatalog::IsAddressFolderEntry() const
{
    const QString ar = EntryAr();
    return ar == u"01"_s || ar == u"02"_s;
}

// Codes 09 and 99 lead to the program's DATAPRG folder, codes starting with 1 to dataDir, and
// every other code to companyDir.
QString TFandCatalog::EntryDataDir(const QString& programRoot, const QString& companyDir, const QString& dataDir) const
{
    if (IsProgramEntry())
        return AddBackslash(programRoot) + u"DATAPRG"_s;
    if (IsDataFolderEntry())
        return dataDir;
    return companyDir;
}

// Code 01 gives addressDir/file, 03 root/file, 02 addressDir/key/file and any other code
// root/key/file. An empty result means that the entry or the key gives no usable name.
QString TFandCatalog::VormEntryPath(const QString& root, const QString& addressDir, const QString& key) const
{
    const QString file = EntryFileName();
    if (file.isEmpty())
        return {};
    const QString ar = EntryAr();
    if (ar == u"01"_s)
        return JoinPath(addressDir, file);
    if (ar == u"03"_s)
        return JoinPath(root, file);
    // The key is checked only after the two flat codes have returned, so those entries work with
    // an empty key.
    if (!IsPlainName(key))
        return {};
    return JoinPath(JoinPath(ar == u"02"_s ? addressDir : root, key), file);
}

// Moves the catalogue to the ADR01 record, so a caller in the middle of a loop loses its position.
// The path keeps its folders, unlike EntryFileName.
QString TFandCatalog::AddressDataPath()
{
    if (!LocateFile(u"ADR01"_s))
        return {};
    QString path = EntryPath();
    path.replace(u'\\', u'/');
    return path;
}

TPelorn5xCatalog::TPelorn5xCatalog(const QString& dir, int version) : TFandCatalog(dir, u"S.CAT"_s)
{
    SetVersion(version);
}

// The years 1998 and 1999 use two digits (vorm98.cat), 2000 to 2007 four (vorm2000.cat); other
// years give an empty name. The constructor below calls this before its base class exists, so it
// must not depend on the object's state.
QString TVormCatalog::CatalogFileOfYear(int year)
{
    if (year == 1998 || year == 1999)
        return u"vorm%1.cat"_s.arg(year % 100);
    if (year >= 2000 && year <= 2007)
        return u"vorm%1.cat"_s.arg(year);
    return {};
}

TVormCatalog::TVormCatalog(const QString& dir, int year) : TFandCatalog(dir, CatalogFileOfYear(year))
{
    SetVersion(year);
}

QString PelornProgramKey(int version)
{
    if (version < 5 || version > 13)
        return {};
    return u"Pelorn"_s + QString::number(version);
}

QString VormProgramKey(int year)
{
    if (year == 1998 || year == 1999)
        return u"Vorm"_s + QString::number(year % 100);
    if (year == 2000)
        return u"Vorm2K"_s;
    // From 2005 on the key stays the same: 2004 gives Vorm2004, while 2005, 2006 and 2007 all give
    // Vorm2005.
    if (year >= 2001 && year <= 2007)
        return u"Vorm"_s + QString::number(std::min(year, 2005));
    return {};
}

TPelorn7Firmy::TPelorn7Firmy(const QString& dir) : TFandData(dir, u"FIRMY.000"_s, false)
{
    AddField<TFandFieldA>(*this, u"Adresář"_s, 0, 8, false);
    AddField<TFandFieldN>(*this, u"Rok"_s, 8, 2);
    AddField<TFandFieldA>(*this, u"Název"_s, 9, 30, false);
    AddField<TFandFieldB>(*this, u"Vyb"_s, 39);
    AddField<TFandFieldA>(*this, u"Heslo"_s, 40, 12, true);
}

TVormFirmy::TVormFirmy(const QString& dir, const QString& fileName, bool hasDeleteFlag)
    : TFandData(dir, fileName, hasDeleteFlag)
{
    AddField<TFandFieldA>(*this, u"Dir"_s, 0, 8, false);
    AddField<TFandFieldA>(*this, u"Firma"_s, 8, 30, false);
}

// The base constructor has already laid out bytes 0 to 37, so the added fields start at 38. Each
// later type only appends: Cislo takes bytes 44 and 45, and Vyber follows at 46. A changed length
// in a base type would move the fields of the types derived from it.
TVorm2000Firmy::TVorm2000Firmy(const QString& dir, const QString& fileName, bool hasDeleteFlag)
    : TVormFirmy(dir, fileName, hasDeleteFlag)
{
    AddField<TFandFieldD>(*this, u"Datum"_s, 38, u"DD.MM.YYYY hh:mm"_s);
    AddField<TFandFieldN>(*this, u"Cislo"_s, 44, 3);
}

TVorm2002Firmy::TVorm2002Firmy(const QString& dir, const QString& fileName, bool hasDeleteFlag)
    : TVorm2000Firmy(dir, fileName, hasDeleteFlag)
{
    AddField<TFandFieldB>(*this, u"Vyber"_s, 46);
}

TOldCompanyListResult ReadPelornCompanyList(const QString& folder, TOldCompanyList& list, QString& path)
{
    list = {};
    TPelorn8Firmy firmy(AddBackslash(folder) + u"DATAPRG"_s);
    path = firmy.FileName();
    firmy.SetActive(true);
    if (!firmy.Active())
        return TOldCompanyListResult::CannotOpen;
    const TFandField* adresar = firmy.Fields().FindField(u"Adresář"_s);
    const TFandField* rok = firmy.Fields().FindField(u"Rok"_s);
    const TFandField* nazev = firmy.Fields().FindField(u"Název"_s);
    for (firmy.First(); !firmy.Eof(); firmy.Next()) {
        // The folder name and the year together form the key: "ABC" and "98" give "ABC.98".
        const QString key = adresar->AsString() + u'.' + rok->AsString();
        list.Keys << key;
        list.ShownKeys << key;
        list.Names << nazev->AsString();
    }
    return list.Keys.isEmpty() ? TOldCompanyListResult::Empty : TOldCompanyListResult::Ok;
}

TOldCompanyListResult ReadVormCompanyList(const QString& folder, int year, TOldCompanyList& list, QString& path)
{
    list = {};
    const QString file = u"FIRMY.000"_s;
    const QString glob = JoinPath(folder, u"{GLOB}"_s);
    std::unique_ptr<TFandData> firmy;
    // Up to 2000 the list lies in the program folder itself, from 2001 in its {GLOB} subfolder. A
    // year outside 1998 to 2007 leaves firmy null.
    if (year == 1998 || year == 1999)
        firmy = std::make_unique<TVormFirmy>(folder, file, false);
    else if (year == 2000)
        firmy = std::make_unique<TVorm2000Firmy>(folder, file, false);
    else if (year == 2001)
        firmy = std::make_unique<TVorm2001Firmy>(glob, file, false);
    else if (year == 2002)
        firmy = std::make_unique<TVorm2002Firmy>(glob, file, false);
    else if (year >= 2003 && year <= 2007)
        firmy = std::make_unique<TVorm2003Firmy>(glob, file, false);
    if (!firmy) {
        path = JoinPath(folder, file);
        return TOldCompanyListResult::CannotOpen;
    }
    path = firmy->FileName();
    firmy->SetActive(true);
    if (!firmy->Active())
        return TOldCompanyListResult::CannotOpen;
    // The own company has no record in the list file, so it is added by hand, before the others,
    // when its folder exists.
    if (QFileInfo(ResolveFandPath(JoinPath(folder, u"{DATA}"_s))).isDir()) {
        list.Keys << u"{DATA}"_s;
        list.ShownKeys << u"{DATA}"_s;
        list.Names << u"Vlastní firma"_s;
    }
    const TFandField* dir = firmy->Fields().FindField(u"Dir"_s);
    const TFandField* name = firmy->Fields().FindField(u"Firma"_s);
    for (firmy->First(); !firmy->Eof(); firmy->Next()) {
        list.Keys << dir->AsString();
        list.ShownKeys << dir->AsString();
        list.Names << name->AsString();
    }
    // This reader gives Ok even when no company was found, where the other two return Empty.
    return TOldCompanyListResult::Ok;
}

TOldCompanyListResult ReadPelorn2007CompanyList(const QString& folder, TOldCompanyList& list, QString& path,
                                                QString* error)
{
    list = {};
    // The expected path is set first, so the caller can name it when no file matches; a match
    // replaces it with the spelling found on disk. A missing file leaves error untouched.
    path = JoinPath(JoinPath(folder, u"DATAPRG/GDATA/S"_s), u"GFirmy.db"_s);
    const QString found = db::findPathIgnoringCase(path);
    if (found.isEmpty())
        return TOldCompanyListResult::CannotOpen;
    path = found;
    try {
        paradox::TParadoxTable firmy(found);
        const int key = firmy.FieldIndex(u"Adresar"_s);
        const int name = firmy.FieldIndex(u"Nazev"_s);
        // Only the Adresar column is required; without Nazev the companies are listed with empty
        // names.
        if (key < 0) {
            if (error)
                *error = u"Tabulka %1 nemá pole Adresar."_s.arg(QDir::toNativeSeparators(found));
            return TOldCompanyListResult::CannotOpen;
        }
        while (firmy.Next()) {
            const QString dir = firmy.Value(key).toString().trimmed();
            // Skipping the row before anything is appended keeps the three lists equally long.
            if (!IsPlainName(dir))
                continue;
            list.Keys << dir;
            list.ShownKeys << dir;
            list.Names << (name >= 0 ? firmy.Value(name).toString().trimmed() : QString());
        }
    } catch (const paradox::EParadoxError& e) {
        // Rows read before the error are dropped, so a failed read never returns a partial list.
        list = {};
        if (error)
            *error = e.message();
        return TOldCompanyListResult::CannotOpen;
    }
    return list.Keys.isEmpty() ? TOldCompanyListResult::Empty : TOldCompanyListResult::Ok;
}

}  // namespace pelorn::exchange
