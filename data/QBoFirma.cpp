/*
 * Keeps the register of companies: a row in the program database, the stations that use it, and
 * the folders or server schema that hold its books. A company object carries one row and derives
 * its paths from it, while the list object loads ids by a filter and runs the larger operations.
 * Creation checks the right, builds the data, moves it into place and then stores the row; scope
 * objects undo what was not kept. Deletion takes this station off the row first, then removes data
 * and the row. Failures come back as a message, a stored refusal or an error box.
 */
#include "data/QBoFirma.h"

#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FErrors.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FStageDir.h"
#include "foundation/QGGenUtils.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

namespace pelorn::data {

namespace {

// Empty while the program parameters are not loaded, so code that looks for a station has to treat
// an empty id as no station, as IsOnThisStation does.
QString ThisStation() { return PrgParam ? PrgParam->IdStanice() : QString(); }

QString Joined(const QString& dir, const QString& name)
{
    // Trailing slashes go first, so "/data//" is already "/data" when AddBackslash gets it; the
    // size test keeps a lone "/" from being cut to nothing.
    QString left = dir;
    while (left.size() > 1 && left.endsWith(QLatin1Char('/')))
        left.chop(1);
    return AddBackslash(left) + name;
}

// The wait cursor for the length of a scope.
class TWaitCursorScope {
public:
    TWaitCursorScope() { BeginWaitCursor(); }
    // The destructor pairs the two calls, so the early returns and exceptions of CreateFirma
    // cannot leave the wait cursor on. Copying is off because a copy would end it twice.
    ~TWaitCursorScope() { EndWaitCursor(); }
    TWaitCursorScope(const TWaitCursorScope&) = delete;
    TWaitCursorScope& operator=(const TWaitCursorScope&) = delete;
};

// The progress given to the program-wide company access for the length of a
// scope, cleared in every case.
class TProgressScope {
public:
    TProgressScope(TDbFirma& db, const TFirmaProgress& progress) : m_db(db) { m_db.SetProgressCallback(progress); }
    // Clears the callback and does not put an earlier one back, so two of these scopes must not be
    // nested on the same TDbFirma.
    ~TProgressScope() { m_db.SetProgressCallback({}); }
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;

private:
    TDbFirma& m_db;
};

// Points the creations of a company data access at the server schemas of
// the new and of the other company for the length of a scope.
class TServerSchemasScope {
public:
    TServerSchemasScope(TDbFirma& db, const QString& sharedSchema, const QString& sourceSchema) : m_db(db)
    {
        m_db.SetServerSchemas(sharedSchema, sourceSchema);
    }
    // Both schemas are emptied again, so the next user of the same TDbFirma does not inherit those
    // of this creation.
    ~TServerSchemasScope() { m_db.SetServerSchemas({}, {}); }
    TServerSchemasScope(const TServerSchemasScope&) = delete;
    TServerSchemasScope& operator=(const TServerSchemasScope&) = delete;

private:
    TDbFirma& m_db;
};

QString InvalidFolderText(const QString& folder)
{
    return QStringLiteral("Název složky dat firmy „%1“ není platný.").arg(folder);
}

// The folder name must be one path component that fits its field; a name
// that is not never reaches a path the program writes.
void RequireValidFolder(const QString& folder)
{
    // CreateFirma runs this before MakeUniqueFolder; that method keeps its numbered names within
    // kAdresarSize by itself, so the length holds afterwards as well.
    if (!IsValidFirmaFolderName(folder) || folder.size() > kAdresarSize)
        throw Exception(InvalidFolderText(folder));
}

// The company folders (local and shared part) that did not exist when a
// creation began; unless kept, they are deleted again when the scope ends.
class TNewFolderScope {
public:
    explicit TNewFolderScope(const TBoFirma& firma)
    {
        // Existence is sampled here, so the object has to be built before anything makes the
        // folders. The shared folder is looked at for networked data only; otherwise DataDir is
        // the local folder and would be recorded twice, under the wrong root.
        const QString local = firma.LocalDataDir();
        if (!local.isEmpty() && !QFileInfo::exists(local))
            m_folders.append({local, LocalCompaniesDir()});
        const QString data = firma.DataDir();
        if (firma.SitovaData() && !data.isEmpty() && !QFileInfo::exists(data))
            m_folders.append({data, SharedCompaniesDir()});
    }
    ~TNewFolderScope()
    {
        if (m_keep)
            return;
        for (const auto& [dir, root] : std::as_const(m_folders)) {
            // The error text is dropped: this may run while an exception unwinds, and the cause of
            // the failed creation is the message the user gets.
            QString error;
            DeleteFirmaFolder(dir, root, error);
        }
    }
    void Keep() { m_keep = true; }
    TNewFolderScope(const TNewFolderScope&) = delete;
    TNewFolderScope& operator=(const TNewFolderScope&) = delete;

private:
    QList<QPair<QString, QString>> m_folders;  // folder, companies root
    bool m_keep = false;
};

// The stage folders of a company being created: for each of its folders
// (local, and shared when elsewhere) that does not exist yet, a locked stage
// beside it in its companies folder; a folder that exists is built in place
// as before. MoveIntoPlace renames each stage to its folder; until then the
// stages go with this object.
class TCreationStages {
public:
    explicit TCreationStages(const TBoFirma& firma)
        : m_localTarget(firma.LocalDataDir()), m_sharedTarget(firma.DataDir())
    {
        // With data that is not networked both targets are one folder, so a single stage serves
        // both parts. A second stage would find its target taken as soon as the first had been
        // moved there.
        m_localDir = Stage(m_localTarget, m_localStage);
        if (SamePath(m_sharedTarget, m_localTarget))
            m_sharedDir = m_localDir;
        else
            m_sharedDir = Stage(m_sharedTarget, m_sharedStage);
    }
    const QString& LocalDir() const { return m_localDir; }
    const QString& SharedDir() const { return m_sharedDir; }
    // Raises Exception when a folder cannot take its place (another one
    // appeared there meanwhile).
    void MoveIntoPlace()
    {
        // Local goes first, shared second, and the two renames are not one step. If the second
        // fails, the local folder already in place is deleted by the TNewFolderScope that
        // CreateFirma set up earlier.
        for (auto* stage : {&m_localStage, &m_sharedStage}) {
            // A null stage means that this part is built directly in its target, or that the
            // shared part lives in the local stage.
            if (!*stage)
                continue;
            const QString target = stage == &m_localStage ? m_localTarget : m_sharedTarget;
            // The tests come before the rename because POSIX rename silently replaces an empty
            // directory. isSymLink adds the dangling link, which exists() reports as missing.
            // Stage and target share a parent folder, so the rename normally stays within one file
            // system.
            if (QFileInfo::exists(target) || QFileInfo(target).isSymLink() ||
                ::rename(QFile::encodeName((*stage)->Path()).constData(), QFile::encodeName(target).constData()) != 0)
                throw Exception(QStringLiteral("Data nelze přesunout do složky %1.").arg(target));
            (*stage)->Keep();
        }
    }

private:
    // Answers the folder to build in. An empty or already taken target is answered unchanged and
    // leaves the stage pointer null, which MoveIntoPlace reads as nothing to move; otherwise the
    // stage is made in the target's parent folder, which is created when missing.
    static QString Stage(const QString& target, std::unique_ptr<TStageDir>& stage)
    {
        if (target.isEmpty() || QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            return target;
        const QString parent = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(parent))
            throw EInOutError(QStringLiteral("Nelze vytvořit složku %1.").arg(parent));
        stage = std::make_unique<TStageDir>(parent, QString::fromLatin1(kNewFirmaStagePrefix));
        return stage->Path();
    }

    QString m_localTarget;
    QString m_sharedTarget;
    // Where the data is built: the path of a stage, or the target itself when no stage was made.
    // After MoveIntoPlace a stage path no longer exists, so these two must not be used any more.
    QString m_localDir;
    QString m_sharedDir;
    std::unique_ptr<TStageDir> m_localStage;
    std::unique_ptr<TStageDir> m_sharedStage;
};

// The server schema of a networked company's shared part when it was not
// there as a creation began; unless kept, it is dropped again when the scope
// ends, so that a failed or stopped creation leaves no data on the server. A
// schema that was there stays. A failed drop is added to the message.
class TNewSchemaScope {
public:
    TNewSchemaScope(TDbFirma& db, const QString& schema, QString& message) : m_db(db), m_message(message)
    {
        // For data kept in files the schema is empty, and for a schema already there nothing is
        // recorded; in both cases m_schema stays empty and the destructor has nothing to drop.
        if (!schema.isEmpty() && !TDbFirma::HasServerSchema(schema))
            m_schema = schema;
    }
    ~TNewSchemaScope()
    {
        if (m_keep || m_schema.isEmpty())
            return;
        // When an exception is under way this runs before the catch block of CreateFirma, so a
        // failed drop stands in the message ahead of the original error. The message is held by
        // reference and has to outlive this object.
        if (!m_db.DropNewFirmaSchema(m_schema))
            m_message += QLatin1Char(' ') + m_db.LastError();
    }
    void Keep() { m_keep = true; }
    TNewSchemaScope(const TNewSchemaScope&) = delete;
    TNewSchemaScope& operator=(const TNewSchemaScope&) = delete;

private:
    TDbFirma& m_db;
    QString& m_message;
    QString m_schema;
    bool m_keep = false;
};

// Both are empty, or both are equal.
bool SameDateTime(const QDateTime& a, const QDateTime& b) { return (!a.isValid() && !b.isValid()) || a == b; }

}  // namespace

// --- TBoFirma ------------------------------------------------------------------------

TBoFirma::TBoFirma(TDbFirma* db) : TBo(db) {}

void TBoFirma::Load()
{
    // Starting from a blank row and no stations keeps values of an earlier load from surviving
    // when the id is not found. m_exists records the outcome, and DeleteFirma depends on it.
    m_row = TFirmaRow();
    m_stations.clear();
    m_exists = FirmaDb()->ReadFirma(ID(), m_row, m_stations);
    m_row.UTO.clear();
}

int TBoFirma::Save()
{
    // The id answered by WriteFirma is taken over, which gives a new company its id. A result of 0
    // or less means failure, with the reason in m_lastError, and m_exists is then left as it was.
    const int id = FirmaDb()->WriteFirma(ID(), m_row, m_stations);
    m_lastError = FirmaDb()->LastError();
    SetID(id);
    if (id > 0)
        m_exists = true;
    return id;
}

void TBoFirma::Assign(const TBo& other)
{
    // A reference cast throws std::bad_cast when other is not a company. The label, name, folder,
    // type, network flag and stations are copied here and the rest in CopyDataFrom, because a
    // company created after another takes over the data but keeps its own identity.
    const auto& firma = dynamic_cast<const TBoFirma&>(other);
    SetID(firma.ID());
    m_row.Oznaceni = firma.m_row.Oznaceni;
    m_row.Nazev = firma.m_row.Nazev;
    m_row.Adresar = firma.m_row.Adresar;
    m_row.SitovaData = firma.m_row.SitovaData;
    m_stations = firma.m_stations;
    m_row.TypOrganizace = firma.m_row.TypOrganizace;
    m_exists = firma.m_exists;
    CopyDataFrom(firma);
}

bool TBoFirma::StoreKdyPouziti(const QDateTime& when)
{
    // Updates this one field instead of writing the whole row as Save does, so unsaved changes to
    // other fields of this object do not reach the database along with it.
    m_row.KdyPouziti = when;
    const bool ok = FirmaDb()->UpdateKdyPouziti(ID(), when);
    m_lastError = FirmaDb()->LastError();
    return ok;
}

QString TBoFirma::KindCaption() const { return KindCaptionOf(m_row.TypOrganizace); }

QString TBoFirma::KindCaptionOf(const QString& kind)
{
    // Looks at the first character alone, and an empty text becomes a null character that falls to
    // the default. The IsTyp tests compare the whole text, so "PX" would get the caption of "P"
    // and yet fail IsTypP.
    switch (kind.isEmpty() ? QChar().unicode() : kind.at(0).unicode()) {
        case u'J':
            return QStringLiteral("Daňová evidence pro podnikatele");
        case u'C':
            return QStringLiteral("Jednoduché účetnictví pro nevýdělečné organizace");
        case u'P':
            return QStringLiteral("Účetnictví pro podnikatele");
        case u'N':
            return QStringLiteral("Účetnictví pro nevýdělečné organizace");
        case u'R':
            return QStringLiteral("Podvojné účetnictví pro rozpočtové organizace");
        case u'V':
            return QStringLiteral("Podvojné účetnictví pro příspěvkové organizace");
        case u'H':
            return QStringLiteral("Domácí účetnictví");
        default:
            return QStringLiteral("Neznámý typ účetnictví");
    }
}

bool TBoFirma::IsTypJ() const { return m_row.TypOrganizace == QLatin1String("J"); }
bool TBoFirma::IsTypC() const { return m_row.TypOrganizace == QLatin1String("C"); }
bool TBoFirma::IsTypP() const { return m_row.TypOrganizace == QLatin1String("P"); }
bool TBoFirma::IsTypN() const { return m_row.TypOrganizace == QLatin1String("N"); }
bool TBoFirma::IsTypR() const { return m_row.TypOrganizace == QLatin1String("R"); }
bool TBoFirma::IsTypV() const { return m_row.TypOrganizace == QLatin1String("V"); }
// These two groups hold the same letters as the single and double entry of BookKindOf. An empty or
// unknown type is in neither group and is no household.
bool TBoFirma::IsJU() const { return IsTypJ() || IsTypC(); }
bool TBoFirma::IsPU() const { return IsTypP() || IsTypN() || IsTypR() || IsTypV(); }
bool TBoFirma::IsDomacnost() const { return m_row.TypOrganizace == QLatin1String("H"); }

int TBoFirma::BookkeepingClass() const
{
    // 0 is single entry, 1 double entry and 2 the household. Double entry is not tested for, so an
    // empty or unknown type answers 1 too.
    if (IsDomacnost())
        return 2;
    return IsJU() ? 0 : 1;
}

QString TBoFirma::LocalDataDir() const { return LocalDataSubdir(m_row.Adresar); }

QString TBoFirma::DataDir() const
{
    // Without networked data the shared part lies in the local folder. With it, an invalid folder
    // name gives an empty path instead of one built from that name, so callers test for empty
    // before they use the path.
    if (!m_row.SitovaData)
        return LocalDataDir();
    if (!IsValidFirmaFolderName(m_row.Adresar))
        return {};
    return Joined(SharedCompaniesDir(), m_row.Adresar);
}

QString TBoFirma::TemplatesDir() const
{
    // The test keeps an invalid folder from turning into a path that names "Vzory" without any
    // company folder in front; LogoFileName does the same for the logo.
    const QString dir = DataDir();
    return dir.isEmpty() ? QString() : Joined(dir, QStringLiteral("Vzory"));
}

QString TBoFirma::LogoFileName() const
{
    const QString dir = DataDir();
    return dir.isEmpty() ? QString() : Joined(dir, QStringLiteral("logo.bmp"));
}

QString TBoFirma::ExampleCfgFileName() const
{
    return Joined(ExampleFirmaImageDir(m_row.TypOrganizace), QStringLiteral("Firma.cfg"));
}

bool TBoFirma::HasLedgerData() const
{
    // A database that cannot be reached or opened counts as one without ledger data, so the caller
    // gets a plain answer and no exception.
    try {
        return TDbFirma::HasLedgerData(DataDir(), SharedSchema());
    } catch (const std::exception&) {
        return false;
    }
}

QString TBoFirma::SharedSchema() const
{
    // Not empty only for a networked company while the program database itself is on a server; the
    // shared part is then a schema there and not a file in DataDir. The name is derived from
    // Adresar, so a changed folder name means another schema.
    if (!m_row.SitovaData || !FirmaDb())
        return {};
    const db::Database& program = FirmaDb()->Database();
    if (!program.isServer())
        return {};
    return FirmaServerSchema(m_row.Adresar, program.serverSchema());
}

std::unique_ptr<db::Database> TBoFirma::OpenSharedDatabase(bool readOnly) const
{
    const QString schema = SharedSchema();
    const QString dir = DataDir();
    // Either one is enough to find the data, so it refuses only when both are empty, which happens
    // for a folder name that yields no path.
    if (schema.isEmpty() && dir.isEmpty())
        throw Exception(InvalidFolderText(m_row.Adresar));
    return OpenFirmaSharedDatabase(dir, schema, false, readOnly);
}

int TBoFirma::OpeningYear() const { return m_row.DatumOtevUcetKnih.isValid() ? m_row.DatumOtevUcetKnih.year() : 0; }

bool TBoFirma::IsSlovak() const { return m_row.Stat == QLatin1String("SK"); }

bool TBoFirma::IsOnThisStation() const
{
    // The id is cut to kStaniceIdSize before the search, as ConnectFirma cuts it before adding; a
    // longer id would otherwise not be found. RemoveStation cuts the same way.
    const QString station = ThisStation();
    return !station.isEmpty() && m_stations.contains(station.left(kStaniceIdSize));
}

void TBoFirma::RemoveStation(const QString& stationId) { m_stations.removeAll(stationId.left(kStaniceIdSize)); }

bool TBoFirma::NeedsBackup() const
{
    return FirmaNeedsBackup(m_row.KdyZaloha, m_row.KdyPouziti, PrgParam ? PrgParam->IntervalProZalohy() : 0);
}

QString TBoFirma::LedgerBankAccount() const
{
    try {
        const QString schema = SharedSchema();
        const QString dir = DataDir();
        // With data in files the database file has to be there already; its absence is an ordinary
        // case that gives an empty account without trying to open anything.
        if (schema.isEmpty() &&
            (dir.isEmpty() || !QFileInfo(db::storageFile(db::StoragePart::CompanyShared, dir)).isFile()))
            return {};
        const std::unique_ptr<db::Database> shared = OpenFirmaSharedDatabase(dir, schema, false, true);
        const QString table = shared->findTable(QStringLiteral("LFirmaUc"));
        if (table.isEmpty())
            return {};
        db::SqlBuilder q;
        q.raw(QStringLiteral("select BaUcet from ")).ident(table).raw(QStringLiteral(" where Hlavni = ")).value(true);
        db::Statement st = shared->prepare(q);
        QStringList accounts;
        // Two rows are enough to decide: one account marked Hlavni is answered, while none or two
        // give an empty text, since no single one could be chosen. Each call opens the database
        // again, which matters to CopyDataFrom, SameAs, WriteSection and Description, all of which
        // call this.
        while (st.next() && accounts.size() < 2)
            accounts.append(st.text(0));
        return accounts.size() == 1 ? accounts.first() : QString();
    } catch (const std::exception&) {
        return {};
    }
}

void TBoFirma::CopyDataFrom(const TBoFirma& other)
{
    // The fields are listed one by one, so a new field of TFirmaRow is carried along only when it
    // is added here, and likewise in SameAs, WriteSection and ReadSection. The label, name,
    // folder, type and network flag are left out on purpose of the split described by Assign.
    const TFirmaRow& o = other.m_row;
    m_row.KdyPouziti = o.KdyPouziti;
    m_row.KdyZaloha = o.KdyZaloha;
    m_row.DatumOtevUcetKnih = o.DatumOtevUcetKnih;
    m_row.ObchJmeno = o.ObchJmeno;
    m_row.DodatekObJmena = o.DodatekObJmena;
    m_row.Oddeleni = o.Oddeleni;
    m_row.Jmeno = o.Jmeno;
    m_row.Prijmeni = o.Prijmeni;
    m_row.RodnePrijmeni = o.RodnePrijmeni;
    m_row.Titul = o.Titul;
    m_row.RodneCislo = o.RodneCislo;
    m_row.CisloOP = o.CisloOP;
    m_row.StatniPrislusnost = o.StatniPrislusnost;
    m_row.Ulice = o.Ulice;
    m_row.CisloPopisne = o.CisloPopisne;
    m_row.CisloOrientacni = o.CisloOrientacni;
    m_row.POBox = o.POBox;
    m_row.PSC = o.PSC;
    m_row.Misto = o.Misto;
    m_row.Okres = o.Okres;
    m_row.Stat = o.Stat;
    m_row.ICO = o.ICO;
    m_row.DIC = o.DIC;
    m_row.Telefon = o.Telefon;
    m_row.Fax = o.Fax;
    m_row.Mobil = o.Mobil;
    m_row.Email = o.Email;
    m_row.WWW = o.WWW;
    m_row.KodBanky = o.KodBanky;
    m_row.SpecSym = o.SpecSym;
    m_row.MistoBaUctu = o.MistoBaUctu;
    m_row.NazevBaUctu = o.NazevBaUctu;
    m_row.PlatDPH = o.PlatDPH;
    m_row.CtvrtletniPlatceDPH = o.CtvrtletniPlatceDPH;
    m_row.AktualJazVer = o.AktualJazVer;
    m_row.PravnickaOsoba = o.PravnickaOsoba;
    m_row.Poznamka = o.Poznamka;
    // The account is read from the source's ledger and not from its row, so what
    // other.m_row.BaUcet holds does not matter here.
    m_row.BaUcet = other.LedgerBankAccount();
}

bool TBoFirma::SameAs(const TBoFirma& other) const
{
    const TFirmaRow& a = m_row;
    const TFirmaRow& b = other.m_row;
    const bool texts =
        a.Oznaceni == b.Oznaceni && a.Nazev == b.Nazev && a.Adresar == b.Adresar &&
        a.TypOrganizace == b.TypOrganizace && a.ObchJmeno == b.ObchJmeno && a.DodatekObJmena == b.DodatekObJmena &&
        a.Oddeleni == b.Oddeleni && a.Jmeno == b.Jmeno && a.Prijmeni == b.Prijmeni &&
        a.RodnePrijmeni == b.RodnePrijmeni && a.Titul == b.Titul && a.RodneCislo == b.RodneCislo &&
        a.CisloOP == b.CisloOP && a.StatniPrislusnost == b.StatniPrislusnost && a.Ulice == b.Ulice &&
        a.CisloPopisne == b.CisloPopisne && a.CisloOrientacni == b.CisloOrientacni && a.POBox == b.POBox &&
        a.PSC == b.PSC && a.Misto == b.Misto && a.Okres == b.Okres && a.Stat == b.Stat && a.ICO == b.ICO &&
        a.DIC == b.DIC && a.Telefon == b.Telefon && a.Fax == b.Fax && a.Mobil == b.Mobil && a.Email == b.Email &&
        a.WWW == b.WWW && a.KodBanky == b.KodBanky && a.SpecSym == b.SpecSym && a.NazevBaUctu == b.NazevBaUctu &&
        a.MistoBaUctu == b.MistoBaUctu && a.Poznamka == b.Poznamka;
    // SameDateTime makes two empty stamps equal. The station lists are compared with their order,
    // so the same stations in another order count as a difference. The ledger accounts come last
    // because each opens a database, and && skips them once anything else differs.
    return texts && ID() == other.ID() && a.SitovaData == b.SitovaData && m_stations == other.m_stations &&
           SameDateTime(a.KdyPouziti, b.KdyPouziti) && SameDateTime(a.KdyZaloha, b.KdyZaloha) &&
           a.DatumOtevUcetKnih == b.DatumOtevUcetKnih && a.PlatDPH == b.PlatDPH &&
           a.CtvrtletniPlatceDPH == b.CtvrtletniPlatceDPH && a.AktualJazVer == b.AktualJazVer &&
           a.PravnickaOsoba == b.PravnickaOsoba && LedgerBankAccount() == other.LedgerBankAccount();
}

std::unique_ptr<TBoFirma> TBoFirma::CloneFirma() const
{
    // The copy is a separate object with the same id, so saving it writes to the same company;
    // SameAs can then tell whether the two have drifted apart.
    auto copy = std::make_unique<TBoFirma>(FirmaDb());
    copy->Assign(*this);
    return copy;
}

void TBoFirma::MakeUniqueFolder()
{
    // A folder another company's row names is taken even while it is not
    // on this station's disk.
    const auto exists = [this] {
        const QString data = DataDir();
        const QString local = LocalDataDir();
        return (!data.isEmpty() && QFileInfo::exists(data)) || (!local.isEmpty() && QFileInfo::exists(local)) ||
               (FirmaDb() && !FirmaDb()->FolderOwner(m_row.Adresar, ID()).isEmpty());
    };
    if (!exists())
        return;
    // The base is kept apart because exists() reads m_row.Adresar, which the loop overwrites. It
    // is cut to make room for the number: if kAdresarSize were 8, "ALFAFIRM" would become
    // "ALFAFIR2", and from 10 on "ALFAFI10". The first company keeps the bare name, hence the
    // start at 2.
    const QString base = m_row.Adresar;
    for (int n = 2;; ++n) {
        const QString digits = QString::number(n);
        m_row.Adresar = base.left(kAdresarSize - digits.size()) + digits;
        if (!exists())
            return;
    }
}

bool TBoFirma::AskOverwrite(bool& overwrite, bool checkShared, bool checkLocal) const
{
    // False means Storno alone; No answers true with overwrite set to false, so the caller goes on
    // and keeps the files. The second button is the default, so a hasty Enter does not overwrite.
    const auto ask = [&overwrite](const QString& dir) {
        const int answer = MsgBoxQuestion({},
                                          QStringLiteral("Složka %1 pro data již existuje.\nChcete složku přepsat?\n\n"
                                                         "Ano, obsah složky bude přepsán novými daty\n"
                                                         "Ne, obsah složky zůstane zachován\n"
                                                         "Storno, návrat beze změny")
                                              .arg(dir),
                                          MB_YESNOCANCEL | MB_DEFBUTTON2);
        if (answer == IDCANCEL)
            return false;
        overwrite = answer == IDYES;
        return true;
    };
    // One question at most is asked. A shared folder with files is asked about first and its
    // answer serves for both parts; the local folder gets its turn only when the shared one is
    // unchecked or holds no files.
    const QString data = DataDir();
    if (checkShared && !data.isEmpty() && !DirHasNoFiles(data))
        return ask(data);
    const QString local = LocalDataDir();
    if (checkLocal && !local.isEmpty() && !DirHasNoFiles(local))
        return ask(local);
    // Nothing that could be lost was found, so overwriting is allowed without a question.
    overwrite = true;
    return true;
}

void TBoFirma::CollectDataFiles(QStringList& list, bool allFiles) const
{
    const QString local = LocalDataDir();
    const QString data = DataDir();
    // An invalid folder name yields no paths, and the list is then left as the caller passed it.
    if (local.isEmpty() || data.isEmpty())
        return;
    const QStringList masks = allFiles ? QStringList{QStringLiteral("*.*")}
                                       : QStringList{QStringLiteral("*.db"), QStringLiteral("*.mb"),
                                                     QStringLiteral("*.bmp"), QStringLiteral("*.jpg")};
    // Links are skipped, so a link lying in a company folder does not bring a file from elsewhere
    // into the list. Found files are added to what the list already holds.
    const auto addFiles = [&list](const QString& dir, const QStringList& fileMasks) {
        for (const QString& mask : fileMasks) {
            QStringList found;
            FindFilesByMask(dir, mask, false, found);
            for (const QString& path : found)
                if (QFileInfo(path).isFile() && !QFileInfo(path).isSymLink())
                    list.append(path);
        }
    };
    // The local part is taken from LDATA/L and the shared part from other subfolders, so a company
    // whose two folders are the same one does not get its files listed twice.
    addFiles(Joined(local, QStringLiteral("LDATA/L")), masks);
    // The shared database of all module folders lies at the root of the data folder.
    const QString shared = db::storageFile(db::StoragePart::CompanyShared, data);
    if (QFileInfo(shared).isFile())
        list.append(shared);
    for (const char* folder : {"LDATA/S", "CDATA/S", "KDATA/S", "JDATA/S", "SDATA/S", "SDATA/PICTURES", "MDATA/S"})
        addFiles(Joined(data, QString::fromLatin1(folder)), masks);
    addFiles(TemplatesDir(), {QStringLiteral("*.txt")});
    const QString logo = LogoFileName();
    if (QFileInfo(logo).isFile())
        list.append(logo);
}

QString TBoFirma::Description() const
{
    const TFirmaRow& r = m_row;
    // Empty parts are left out before joining, so a missing middle value leaves no doubled comma;
    // a line without any part becomes an empty text and is removed further down.
    const auto join = [](const QStringList& parts) {
        QStringList present;
        for (const QString& part : parts)
            if (!part.isEmpty())
                present.append(part);
        return present.join(QStringLiteral(", "));
    };
    const auto labelled = [](const QString& label, const QString& value) {
        return value.isEmpty() ? QString() : label + QLatin1Char(' ') + value;
    };
    QStringList lines;
    lines << join({r.Nazev, FormatPersonName(r.Titul, r.Jmeno, r.Prijmeni, r.RodnePrijmeni, {})});
    // An address of just "@" counts as not filled in.
    lines << join({labelled(QStringLiteral("tel."), r.Telefon), labelled(QStringLiteral("fax"), r.Fax),
                   labelled(QStringLiteral("mobil"), r.Mobil),
                   r.Email == QLatin1String("@") ? QString() : labelled(QStringLiteral("email"), r.Email), r.WWW});
    lines << FormatAddress(r.Ulice, r.CisloPopisne, r.CisloOrientacni, r.POBox, r.PSC, r.Misto, r.Okres, r.Stat, false);
    lines << join({labelled(QStringLiteral("IČO"), r.ICO), labelled(QStringLiteral("DIČ"), r.DIC),
                   labelled(QStringLiteral("RČ"), r.RodneCislo), labelled(QStringLiteral("OP"), r.CisloOP)});
    // The bank code is added only to an account: account "123" with code "45" gives "123/45",
    // while a code without an account is not shown at all.
    QString account = LedgerBankAccount();
    if (!account.isEmpty() && !r.KodBanky.isEmpty())
        account += QLatin1Char('/') + r.KodBanky;
    lines << join({labelled(QStringLiteral("b.ú."), account), labelled(QStringLiteral("spec.sym"), r.SpecSym)});
    // Empty lines have to go before the VAT note is placed, because the note for a company outside
    // VAT is appended to the last line. With a name alone the text is "Alfa, neplátce DPH"; a
    // payer gets a line of its own, and with no lines the note stands alone.
    lines.removeAll(QString());
    if (r.PlatDPH)
        lines << QStringLiteral("plátce DPH");
    else if (lines.isEmpty())
        lines << QStringLiteral("neplátce DPH");
    else
        lines.last() += QStringLiteral(", neplátce DPH");
    return lines.join(QStringLiteral("\r\n"));
}

void TBoFirma::WriteSection(int number, TExIniFile& iniFile) const
{
    const TFirmaRow& r = m_row;
    const QString section = QString::number(number);
    // Erased first so that a key left in the section from an earlier content cannot survive next
    // to the new ones.
    iniFile.EraseSection(section);
    const auto text = [&](const char* key, const QString& value) {
        iniFile.WriteString(section, QString::fromLatin1(key), value);
    };
    const auto flag = [&](const char* key, bool value) { iniFile.WriteBool(section, QString::fromLatin1(key), value); };
    const auto stamp = [&](const char* key, const QDateTime& value) {
        iniFile.WriteDateTime(section, QString::fromLatin1(key), value);
    };
    text("Oznaceni", r.Oznaceni);
    text("Nazev", r.Nazev);
    text("Adresar", r.Adresar);
    flag("SitovaData", r.SitovaData);
    stamp("KdyPouziti", r.KdyPouziti);
    stamp("KdyZaloha", r.KdyZaloha);
    text("TypOrganizace", r.TypOrganizace);
    const QDate opening = r.DatumOtevUcetKnih;
    // The file helper takes a date with time, so the opening day is written as its midnight and
    // ReadSection takes the date part back. A missing date is passed as an empty stamp and not as
    // midnight of an invalid day.
    stamp("DatumOtevUcetKnih", opening.isValid() ? QDateTime(opening, QTime(0, 0)) : QDateTime());
    text("ObchJmeno", r.ObchJmeno);
    text("DodatekObJmena", r.DodatekObJmena);
    text("Oddeleni", r.Oddeleni);
    text("Jmeno", r.Jmeno);
    text("Prijmeni", r.Prijmeni);
    text("RodnePrijmeni", r.RodnePrijmeni);
    text("Titul", r.Titul);
    text("RodneCislo", r.RodneCislo);
    text("CisloOP", r.CisloOP);
    text("StatniPrislusnost", r.StatniPrislusnost);
    text("Ulice", r.Ulice);
    text("CisloPopisne", r.CisloPopisne);
    text("CisloOrientacni", r.CisloOrientacni);
    text("POBox", r.POBox);
    text("PSC", r.PSC);
    text("Misto", r.Misto);
    text("Okres", r.Okres);
    text("Stat", r.Stat);
    text("ICO", r.ICO);
    text("DIC", r.DIC);
    text("Telefon", r.Telefon);
    text("Fax", r.Fax);
    text("Mobil", r.Mobil);
    text("Email", r.Email);
    text("WWW", r.WWW);
    text("KodBanky", r.KodBanky);
    // Written from the ledger, not from the row, while ReadSection puts the value into the row's
    // BaUcet.
    text("BaUcet", LedgerBankAccount());
    text("SpecSym", r.SpecSym);
    text("MistoBaUctu", r.MistoBaUctu);
    text("NazevBaUctu", r.NazevBaUctu);
    flag("PlatDPH", r.PlatDPH);
    flag("CtvrtletniPlatceDPH", r.CtvrtletniPlatceDPH);
    flag("AktualJazVer", r.AktualJazVer);
    flag("PravnickaOsoba", r.PravnickaOsoba);

    const auto writeLines = [&iniFile](const QString& name, const QStringList& lines) {
        iniFile.EraseSection(name);
        for (qsizetype i = 0; i < lines.size(); ++i)
            iniFile.WriteString(name, QString::number(i), lines.at(i));
    };
    writeLines(section + QStringLiteral(".NaStanicich"), m_stations);
    QString note = r.Poznamka;
    // Line ends are reduced to "\n" before splitting, and ReadSection joins the lines with "\r\n"
    // again. An empty note writes no lines; splitting it would have given one empty line.
    note.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    writeLines(section + QStringLiteral(".Poznamka"), note.isEmpty() ? QStringList() : note.split(QLatin1Char('\n')));
}

void TBoFirma::ReadSection(int number, const TExIniFile& iniFile, bool dataOnly)
{
    TFirmaRow& r = m_row;
    const QString section = QString::number(number);
    const auto text = [&](const char* key) { return iniFile.ReadString(section, QString::fromLatin1(key), {}); };
    const auto flag = [&](const char* key, bool fallback) {
        return iniFile.ReadBool(section, QString::fromLatin1(key), fallback);
    };
    const auto stamp = [&](const char* key) { return iniFile.ReadDateTime(section, QString::fromLatin1(key), {}); };
    const auto readLines = [&iniFile](const QString& name) {
        QStringList keys;
        iniFile.ReadSection(name, keys);
        QStringList lines;
        // The keys serve only as a count and the values are fetched by number, so their order in
        // the file does not matter; this depends on the unbroken numbering from 0 that
        // WriteSection gives.
        for (qsizetype i = 0; i < keys.size(); ++i)
            lines.append(iniFile.ReadString(name, QString::number(i), {}));
        return lines;
    };
    r.Nazev = text("Nazev");
    // With dataOnly the label, folder, network flag, times of use and backup, and stations stay as
    // they are, since they belong to the company being filled and not to the one the file
    // describes. The name and the type are read in both cases.
    if (!dataOnly) {
        r.Oznaceni = text("Oznaceni");
        r.Adresar = text("Adresar");
        r.SitovaData = flag("SitovaData", false);
        r.KdyPouziti = stamp("KdyPouziti");
        r.KdyZaloha = stamp("KdyZaloha");
        m_stations = readLines(section + QStringLiteral(".NaStanicich"));
    }
    r.TypOrganizace = text("TypOrganizace");
    const QDateTime opening = stamp("DatumOtevUcetKnih");
    r.DatumOtevUcetKnih = opening.isValid() ? opening.date() : QDate();
    r.ObchJmeno = text("ObchJmeno");
    r.DodatekObJmena = text("DodatekObJmena");
    r.Oddeleni = text("Oddeleni");
    r.Jmeno = text("Jmeno");
    r.Prijmeni = text("Prijmeni");
    r.RodnePrijmeni = text("RodnePrijmeni");
    r.Titul = text("Titul");
    r.RodneCislo = text("RodneCislo");
    r.CisloOP = text("CisloOP");
    r.StatniPrislusnost = text("StatniPrislusnost");
    r.Ulice = text("Ulice");
    r.CisloPopisne = text("CisloPopisne");
    r.CisloOrientacni = text("CisloOrientacni");
    r.POBox = text("POBox");
    r.PSC = text("PSC");
    r.Misto = text("Misto");
    r.Okres = text("Okres");
    r.Stat = text("Stat");
    r.ICO = text("ICO");
    r.DIC = text("DIC");
    r.Telefon = text("Telefon");
    r.Fax = text("Fax");
    r.Mobil = text("Mobil");
    r.Email = text("Email");
    r.WWW = text("WWW");
    r.KodBanky = text("KodBanky");
    r.BaUcet = text("BaUcet");
    r.SpecSym = text("SpecSym");
    r.MistoBaUctu = text("MistoBaUctu");
    r.NazevBaUctu = text("NazevBaUctu");
    r.PlatDPH = flag("PlatDPH", false);
    r.CtvrtletniPlatceDPH = flag("CtvrtletniPlatceDPH", false);
    // The one flag that is on when its key is absent; the others fall back to false.
    r.AktualJazVer = flag("AktualJazVer", true);
    r.PravnickaOsoba = flag("PravnickaOsoba", false);
    r.Poznamka = readLines(section + QStringLiteral(".Poznamka")).join(QStringLiteral("\r\n"));
}

void TBoFirma::SaveToExampleCfg() const
{
    // The file is chosen by the type of this company, so the type has to be set before the call.
    // One company is kept per file, in section 0, which is also where LoadFromExampleCfg looks.
    TExIniFile iniFile(ExampleCfgFileName());
    WriteSection(0, iniFile);
    iniFile.UpdateFile();
}

void TBoFirma::LoadFromExampleCfg()
{
    // The path depends on the type held before reading, and ReadSection then replaces that type by
    // the one in the file.
    const TExIniFile iniFile(ExampleCfgFileName());
    ReadSection(0, iniFile, true);
}

// --- TBoFirmy ------------------------------------------------------------------------

TBoFirmy::TBoFirmy(TdbFirmy* dbList, TDbFirma* db)
    : TBoList([](TDb* d) { return std::make_unique<TBoFirma>(static_cast<TDbFirma*>(d)); },
              dbList ? dbList : &DbFirmy(), db ? db : &DbFirma())
{
}

void TBoFirmy::SetFilterAndLoad(bool local, bool network, bool loadAll, const QString& stationId)
{
    // The filter is remembered because later calls of Reload, such as the one after a creation,
    // repeat the same choice.
    m_local = local;
    m_network = network;
    m_stationId = stationId;
    Reload(loadAll);
}

void TBoFirmy::LoadForThisStation() { SetFilterAndLoad(true, true, false, ThisStation()); }

void TBoFirmy::Reload(bool loadAll)
{
    // The list is emptied and filled anew, so pointers answered by GetFirma must not be kept
    // across this call. Only ids are added; with loadAll the companies are read at once.
    Clear();
    const std::unique_ptr<TIdList> ids = FirmyDb()->ListIds(m_local, m_network, m_stationId);
    for (int id : ids->Ids())
        AddId(id);
    if (loadAll)
        LoadAll();
}

std::vector<std::pair<QString, int>> TBoFirmy::FillOznaceniList(bool local, bool network)
{
    return FirmyDb()->ListOznaceni(local, network, ThisStation());
}

std::vector<std::pair<QString, int>> TBoFirmy::FillAccessibleOznaceniList(bool local, bool network)
{
    std::vector<std::pair<QString, int>> result;
    // Without a signed-in user no company is accessible, so the answer is an empty list.
    if (!CurrentUser)
        return result;
    // The temporary list lives until the loop ends, so its entries can be moved out instead of
    // copied.
    for (auto& entry : FillOznaceniList(local, network))
        if (CurrentUser->CanOpenFirma(entry.second))
            result.push_back(std::move(entry));
    return result;
}

// The cast holds because the creator function handed to TBoList in the constructor makes TBoFirma
// objects and nothing else.
TBoFirma* TBoFirmy::GetFirma(int index) { return static_cast<TBoFirma*>(GetBo(index)); }

std::unique_ptr<TBoFirma> TBoFirmy::LoadFirma(int id)
{
    // The object belongs to the caller and is not put into this list. An unknown id gives an
    // object with a blank row and Exists() false, not a null pointer.
    auto firma = std::make_unique<TBoFirma>(FirmaDb());
    firma->SetID(id);
    firma->Load();
    return firma;
}

TBoFirma* TBoFirmy::FindByOznaceni(const QString& text)
{
    for (int i = 0; i < Count(); ++i)
        if (GetFirma(i)->Oznaceni() == text)
            return GetFirma(i);
    return nullptr;
}

TBoFirma* TBoFirmy::FindByOznaceniIgnoreCase(const QString& text)
{
    for (int i = 0; i < Count(); ++i)
        if (GetFirma(i)->Oznaceni().compare(text, Qt::CaseInsensitive) == 0)
            return GetFirma(i);
    return nullptr;
}

QString TBoFirmy::MakeUniqueOznaceni(const QString& text)
{
    // The label is cut to fit and compared without regard to case. With "Alfa" taken the result is
    // "Alfa v2", then "Alfa v3"; a long text loses as many characters as the suffix needs, one
    // more from " v10" on. Only companies in this list are compared, so the current filter decides
    // what counts as taken.
    QString candidate = text.left(kOznaceniSize);
    for (int n = 2; FindByOznaceniIgnoreCase(candidate); ++n) {
        const QString suffix = QStringLiteral(" v%1").arg(n);
        candidate = text.left(kOznaceniSize - suffix.size()) + suffix;
    }
    return candidate;
}

QStringList TBoFirmy::GetOznaceniList()
{
    QStringList list;
    for (int i = 0; i < Count(); ++i)
        list.append(GetFirma(i)->Oznaceni());
    return list;
}

void TBoFirmy::LoadAllSorted()
{
    // Everything has to be loaded before sorting, because the comparison reaches into the company
    // object of each entry without testing it. The stable sort keeps companies with equal labels
    // in their loaded order.
    LoadAll();
    std::stable_sort(Entries().begin(), Entries().end(), [](const TBoListItem& a, const TBoListItem& b) {
        return db::compareCzech(static_cast<const TBoFirma*>(a.Bo.get())->Oznaceni(),
                                static_cast<const TBoFirma*>(b.Bo.get())->Oznaceni()) < 0;
    });
}

bool TBoFirmy::AnyNeedsBackup()
{
    // Asks for the ids of this station itself, so neither the filter nor the contents of this list
    // influence the answer or are changed by it.
    const std::unique_ptr<TIdList> ids = FirmyDb()->ListIds(true, true, ThisStation());
    return FirmyDb()->AnyNeedsBackup(*ids, PrgParam ? PrgParam->IntervalProZalohy() : 0);
}

std::unique_ptr<TBoFirma> TBoFirmy::NewFirmaObject(const QString& oznaceni, const QString& nazev, bool sitovaData,
                                                   const QDate& openingDate, const QString& kind, const QString& folder)
{
    // Builds the company in memory and stores nothing; an empty label is replaced by the name.
    auto firma = NewFirmaObjectBasic(oznaceni.isEmpty() ? nazev : oznaceni, folder, sitovaData);
    firma->SetNazev(nazev);
    firma->SetTypOrganizace(kind);
    firma->SetDatumOtevUcetKnih(openingDate);
    // The type sets the defaults for VAT and legal person, so it has to be assigned before these
    // tests. An unknown type gets none of them. Afterwards m_newPlatDPH replaces the VAT default
    // when it holds a value, so an explicit false counts as well.
    if (firma->IsJU()) {
        firma->SetPlatDPH(true);
        firma->SetPravnickaOsoba(false);
    } else if (firma->IsPU()) {
        firma->SetPlatDPH(true);
        firma->SetPravnickaOsoba(true);
    } else if (firma->IsDomacnost()) {
        firma->SetPlatDPH(false);
        firma->SetPravnickaOsoba(false);
    }
    // A household never pays VAT, whatever was asked.
    if (m_newPlatDPH && !firma->IsDomacnost())
        firma->SetPlatDPH(*m_newPlatDPH);
    return firma;
}

QList<int> TBoFirmy::StartingDataYears(const QString& kind)
{
    QList<int> years;
    const QDir dir(NewFirmaImageDir(kind));
    // A year counts when the folder name is a number of four characters: "2024" is taken, "24" and
    // "2024a" are not. A missing image folder gives an empty list, which OpeningDateRefusal reads
    // as no restriction.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int year = name.toInt(&ok);
        if (ok && name.size() == 4)
            years.append(year);
    }
    std::sort(years.begin(), years.end());
    return years;
}

dataset::TRefusal TBoFirmy::OpeningDateRefusal(const QString& kind, const QDate& date)
{
    // Without any starting data of the kind (an installation whose images
    // were not built) the company starts from the tables alone, as before.
    const QList<int> years = StartingDataYears(kind);
    if (years.isEmpty() || (date.isValid() && years.contains(date.year())))
        return {};
    QStringList names;
    for (int year : years)
        names.append(QString::number(year));
    const QString choice =
        QStringLiteral("Zvolte datum otevření účetních knih v roce %1.").arg(names.join(QStringLiteral(" nebo ")));
    // With data for 2023 and 2024 and a date in 2025, the text names 2025 as unavailable and
    // offers "2023 nebo 2024"; an invalid date is shown as "?". CreateFirma does not call this
    // method, so a caller who wants the check makes it beforehand.
    return {kRefusalNoStartingData,
            QStringLiteral("Pro rok %1 nejsou k dispozici počáteční data. %2")
                .arg(date.isValid() ? QString::number(date.year()) : QStringLiteral("?"), choice)};
}

std::unique_ptr<TBoFirma> TBoFirmy::NewFirmaObjectBasic(const QString& oznaceni, const QString& folder, bool sitovaData)
{
    auto firma = std::make_unique<TBoFirma>(FirmaDb());
    // Without a label the clock in milliseconds serves as one. The cast to 32 bits keeps it to ten
    // digits at most; the number starts over after about 49.7 days.
    firma->SetOznaceni(oznaceni.isEmpty() ? QString::number(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()))
                                          : oznaceni);
    firma->SetAdresar(folder);
    firma->SetSitovaData(sitovaData);
    firma->SetStations({ThisStation()});
    return firma;
}

dataset::TRefusal TBoFirmy::RightRefusal(int rightId)
{
    // An empty refusal means allowed. With no user signed in the right counts as missing.
    if (CurrentUser && CurrentUser->HasRight(EntitySpravceFirem, rightId))
        return {};
    return TBoUser::RightRefusal(rightId, EntitySpravceFirem);
}

const dataset::TRefusal& TBoFirmy::LastRefusal() const { return m_lastRefusal; }

int TBoFirmy::CreateFirmaWithNewData(const QString& oznaceni, const QString& nazev, bool makeUniqueFolder,
                                     const TFirmaProgress& progress, QString& message, bool askBeforeOverwrite,
                                     bool sitovaData, const QDate& openingDate, const QString& kind,
                                     const QString& folder)
{
    return CreateFirma(TCreationSource::NewData, oznaceni, nazev, makeUniqueFolder, progress, message,
                       askBeforeOverwrite, sitovaData, openingDate, kind, folder, {}, nullptr);
}

int TBoFirmy::CreateFirmaFromExample(const QString& oznaceni, const QString& nazev, bool makeUniqueFolder,
                                     const TFirmaProgress& progress, QString& message, bool askBeforeOverwrite,
                                     bool sitovaData, const QString& kind, const QString& folder)
{
    // The opening date is passed empty because it is used for new data only.
    return CreateFirma(TCreationSource::Example, oznaceni, nazev, makeUniqueFolder, progress, message,
                       askBeforeOverwrite, sitovaData, {}, kind, folder, {}, nullptr);
}

int TBoFirmy::CreateFirmaFromOther(const QString& oznaceni, const QString& nazev, bool makeUniqueFolder,
                                   const TFirmaProgress& progress, QString& message, bool askBeforeOverwrite,
                                   const QStringList& tableList, const TBoFirma& source, bool sitovaData,
                                   const QString& kind, const QString& folder)
{
    // No opening date is passed; CopyDataFrom takes it over from the source company, and its year
    // then goes to the builder.
    return CreateFirma(TCreationSource::Other, oznaceni, nazev, makeUniqueFolder, progress, message, askBeforeOverwrite,
                       sitovaData, {}, kind, folder, tableList, &source);
}

int TBoFirmy::CreateFirmaFromOtherById(const QString& oznaceni, const QString& nazev, bool makeUniqueFolder,
                                       const TFirmaProgress& progress, QString& message, bool askBeforeOverwrite,
                                       const QStringList& tableList, int sourceId, bool sitovaData, const QString& kind,
                                       const QString& folder)
{
    // Checked before the source is loaded, so a refused user causes no read of it. CreateFirma
    // checks once more, since it can also be reached without this method.
    m_lastRefusal = RightRefusal(RightZalozit);
    if (m_lastRefusal) {
        message = m_lastRefusal.Message();
        return -1;
    }
    try {
        const std::unique_ptr<TBoFirma> source = LoadFirma(sourceId);
        return CreateFirmaFromOther(oznaceni, nazev, makeUniqueFolder, progress, message, askBeforeOverwrite, tableList,
                                    *source, sitovaData, kind, folder);
    } catch (const std::exception& e) {
        message = QStringLiteral("Chyba při přípravě dat podle jiného subjektu. ") + ErrorText(e);
        return -1;
    }
}

int TBoFirmy::CreateFirma(TCreationSource source, const QString& oznaceni, const QString& nazev, bool makeUniqueFolder,
                          const TFirmaProgress& progress, QString& message, bool askBeforeOverwrite, bool sitovaData,
                          const QDate& openingDate, const QString& kind, const QString& folder,
                          const QStringList& tableList, const TBoFirma* sourceFirma)
{
    m_lastRefusal = RightRefusal(RightZalozit);
    if (m_lastRefusal) {
        message = m_lastRefusal.Message();
        return -1;
    }
    // The message starts as the failure text. Later failures append their reason to it and success
    // clears it, so any way out that says nothing more still leaves the user an explanation.
    switch (source) {
        case TCreationSource::NewData:
            message = QStringLiteral("Chyba při přípravě dat.");
            break;
        case TCreationSource::Example:
            message = QStringLiteral("Chyba při přípravě dat podle příkladu.");
            break;
        case TCreationSource::Other:
            message = QStringLiteral("Chyba při přípravě dat podle jiného subjektu.");
            break;
    }
    int result = -1;
    TDbFirma& db = *FirmaDb();
    const TWaitCursorScope wait;
    try {
        std::unique_ptr<TBoFirma> firma =
            NewFirmaObject(oznaceni.trimmed(), nazev.trimmed(), sitovaData,
                           source == TCreationSource::NewData ? openingDate : QDate(), kind, folder.trimmed());
        // Replaces the opening date, VAT and legal person settings just made by those of the
        // source; the type, name and folder stay as asked for.
        if (sourceFirma)
            firma->CopyDataFrom(*sourceFirma);
        RequireValidFolder(firma->Adresar());
        // The folder name has to be final before the next steps: the schema name, the owner check,
        // the stages and the cleanup scopes are all derived from it.
        if (makeUniqueFolder)
            firma->MakeUniqueFolder();
        const TProgressScope progressScope(db, progress);
        const TServerSchemasScope schemasScope(db, firma->SharedSchema(),
                                               sourceFirma ? sourceFirma->SharedSchema() : QString());
        // Another company's folder is never taken over, asked or not: the
        // question below is only about a folder that no company names.
        const QString owner = db.FolderOwner(firma->Adresar());
        // MakeUniqueFolder already avoids folders with an owner, so this mainly meets a name that
        // was to be used exactly as given.
        if (!owner.isEmpty())
            throw Exception(FolderTakenText(firma->Adresar(), owner));
        bool overwrite = true;
        if (askBeforeOverwrite && !firma->AskOverwrite(overwrite, true, true))
            return -1;
        // Folders this creation makes go again when it fails or is stopped,
        // so that no half company is left; folders that were there stay.
        TNewFolderScope newFolders(*firma);
        // A schema a killed creation left goes first, also this folder's.
        db.CleanStaleFirmaSchemas();
        TNewSchemaScope newSchema(db, firma->SharedSchema(), message);
        // A company in folders that do not exist yet is built in stages
        // beside them and moved into place only complete, so that a stopped,
        // failed or killed creation never leaves a half company where the
        // program looks for one (a killed one's stage goes at the next start).
        CleanStaleStages();
        // Declared after the other scopes and therefore destroyed before them: on failure unmoved
        // stages go first, then the new schema, then folders that had already taken their place.
        TCreationStages stages(*firma);
        bool created = false;
        switch (source) {
            case TCreationSource::NewData:
                created =
                    db.CreateFromNewImage(kind, firma->OpeningYear(), overwrite, stages.SharedDir(), stages.LocalDir());
                break;
            case TCreationSource::Example:
                created = db.CreateFromExample(kind, stages.LocalDir(), overwrite, stages.SharedDir());
                break;
            case TCreationSource::Other: {
                const QString sourceDir = sourceFirma->DataDir();
                if (sourceDir.isEmpty())
                    throw Exception(InvalidFolderText(sourceFirma->Adresar()));
                created = db.CreateFromOtherFirma(kind, firma->OpeningYear(), overwrite, tableList, stages.SharedDir(),
                                                  stages.LocalDir(), sourceDir);
                break;
            }
        }
        // A builder that answers false instead of throwing ends here; the message keeps its
        // opening text, and the scopes remove what was begun.
        if (!created)
            return -1;
        // Done while the data is still in its stage, so an error here leaves nothing in the final
        // folder. The other two sources bring the periods along with their data.
        if (source == TCreationSource::NewData)
            db.SetOpeningPeriods(stages.SharedDir(), firma->DatumOtevUcetKnih(), firma->PlatDPH());
        // Asked again before anything takes its place: another station may
        // have stored a company with this folder while this one was built.
        const QString lateOwner = db.FolderOwner(firma->Adresar());
        if (!lateOwner.isEmpty())
            throw Exception(FolderTakenText(firma->Adresar(), lateOwner));
        stages.MoveIntoPlace();
        // The row is stored after the move, so it does not name a folder that is not there yet. If
        // storing fails, newFolders deletes the folders just moved.
        const int id = firma->Save();
        if (id <= 0) {
            message += QLatin1Char(' ') + firma->LastError();
            return -1;
        }
        // From here the company stands. An exception in the steps below no longer removes its
        // data, because both scopes are told to keep it, and the id is still answered with the
        // error text added to the message.
        result = id;
        newFolders.Keep();
        newSchema.Keep();
        message.clear();
        // May fill the cleared message again, so a valid id together with a message means that the
        // company exists but the user's access to it could not be saved.
        GrantToCurrentUser(id, message);
        Reload(false);
    } catch (const std::exception& e) {
        message += QLatin1Char(' ') + ErrorText(e);
    }
    return result;
}

void TBoFirmy::GrantToCurrentUser(int id, QString& message)
{
    // Only a stored user can keep access rows; a user who may open every
    // company needs none.
    if (!CurrentUser || !CurrentUser->IsStored() || CurrentUser->HasAccessToAllFirmy())
        return;
    // The company is stored at this point and is not undone when saving the user fails; the
    // message is the sole sign of it.
    CurrentUser->GrantDefaultsA(id);
    if (CurrentUser->Save() <= 0)
        message = CurrentUser->LastError();
}

int TBoFirmy::ConnectFirma(TBoFirma& firma, QString& message)
{
    m_lastRefusal = RightRefusal(RightZalozit);
    if (m_lastRefusal) {
        message = m_lastRefusal.Message();
        return -1;
    }
    message = QStringLiteral("Chyba při připojení k datům.");
    try {
        RequireValidFolder(firma.Adresar());
        bool overwrite = true;
        // Only the local folder is asked about: the shared data belongs to a company that already
        // exists and is neither created nor overwritten here.
        if (!firma.AskOverwrite(overwrite, false, true))
            return -1;
        if (!FirmaDb()->CreateLocalPart(firma.LocalDataDir(), overwrite))
            return -1;
        // The id is cut to its stored length before the search, so connecting the same station
        // again does not list it twice.
        const QString station = ThisStation().left(kStaniceIdSize);
        if (!firma.Stations().contains(station))
            firma.Stations().append(station);
        // Stored after the local part has been made, so the row does not name a station whose
        // local data could not be created.
        const int id = firma.Save();
        if (id <= 0) {
            message += QLatin1Char(' ') + firma.LastError();
            return -1;
        }
        message.clear();
        GrantToCurrentUser(id, message);
        Reload(false);
        return id;
    } catch (const std::exception& e) {
        message += QLatin1Char(' ') + ErrorText(e);
        return -1;
    }
}

int TBoFirmy::ConnectFirmaById(int id, QString& message)
{
    // Checked ahead of loading, as in CreateFirmaFromOtherById, so a refused user causes no read;
    // ConnectFirma repeats the check for direct callers.
    m_lastRefusal = RightRefusal(RightZalozit);
    if (m_lastRefusal) {
        message = m_lastRefusal.Message();
        return -1;
    }
    try {
        const std::unique_ptr<TBoFirma> firma = LoadFirma(id);
        return ConnectFirma(*firma, message);
    } catch (const std::exception& e) {
        message = QStringLiteral("Chyba při připojení k datům. ") + ErrorText(e);
        return -1;
    }
}

bool TBoFirmy::AskDeleteFiles(const TBoFirma& firma)
{
    const QString text =
        QStringLiteral("Firma byla zrušena.\nChcete také smazat data %1 z disku?").arg(firma.Oznaceni());
    // No is the default button, so deleting data takes a deliberate choice.
    return MsgBoxQuestion({}, text, MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

bool TBoFirmy::DeleteFolder(const TBoFirma& firma, bool shared)
{
    const QString root = shared ? SharedCompaniesDir() : LocalCompaniesDir();
    QString error;
    // The name is checked before it is joined to the root, because the joined path is what gets
    // deleted. The root goes along as well, and either kind of failure ends in one error box and
    // false.
    if (!IsValidFirmaFolderName(firma.Adresar()))
        error = InvalidFolderText(firma.Adresar()) + QStringLiteral(" Data nebyla smazána.");
    else if (DeleteFirmaFolder(Joined(root, firma.Adresar()), root, error))
        return true;
    MsgBoxError({}, error);
    return false;
}

dataset::TRefusal TBoFirmy::AccessRefusal(const TBoFirma& firma)
{
    if (CurrentUser && CurrentUser->CanOpenFirma(firma.ID()))
        return {};
    // A company without a label is named by its id, so the sentence is not left without a subject.
    const QString name = firma.Oznaceni().isEmpty() ? QString::number(firma.ID()) : firma.Oznaceni();
    return {kRefusalFirmaAccess, QStringLiteral("Nemáte přístup k firmě %1.").arg(name)};
}

bool TBoFirmy::DeleteFirma(TBoFirma& firma, bool askFiles)
{
    m_lastRefusal = RightRefusal(RightSmazat);
    if (m_lastRefusal)
        return false;
    // Read again so that the decisions below use the stored stations and network flag, not an
    // older state of the caller's object. A company that has vanished meanwhile is reported here.
    firma.Load();
    if (!firma.Exists()) {
        MsgBoxError({}, QStringLiteral("Firma s ID %1 neexistuje.").arg(firma.ID()));
        return false;
    }
    // A company the user may not open is not his to remove either.
    m_lastRefusal = AccessRefusal(firma);
    if (m_lastRefusal)
        return false;
    // This station is taken off and the row written before any file goes: if the write fails, no
    // data has been touched. WriteFirma is called directly, so firma keeps its id whatever the
    // result, unlike with Save.
    firma.RemoveStation(ThisStation());
    if (FirmaDb()->WriteFirma(firma.ID(), firma.Row(), firma.Stations()) <= 0) {
        MsgBoxError({}, FirmaDb()->LastError());
        return false;
    }
    bool ok = true;
    // Local data of a networked company goes without a question; shared data and the row wait for
    // the last station. With stations A and B, deleting on A leaves the company to B, and deleting
    // on B then asks about the shared data.
    if (firma.SitovaData()) {
        ok = DeleteFolder(firma, false);
        if (firma.Stations().isEmpty()) {
            if (!askFiles || AskDeleteFiles(firma)) {
                // The call stands before && ok, so the shared folder is deleted even when deleting
                // the local one failed; the earlier failure still shows in the result.
                ok = DeleteFolder(firma, true) && ok;
                // The schema is checked against the row, so it goes first.
                if (!firma.SharedSchema().isEmpty() && !FirmaDb()->DropFirmaSchema(firma.ID())) {
                    MsgBoxError({}, FirmaDb()->LastError());
                    ok = false;
                }
            }
            // The row goes even when the user kept the files or deleting them failed; the result
            // then reports the failure, not whether the company is still listed.
            RemoveFirma(firma);
        }
    } else {
        // Without networked data there is one folder and no other station to wait for, so the row
        // is removed in any case and the question decides about the files alone.
        if (!askFiles || AskDeleteFiles(firma))
            ok = DeleteFolder(firma, false);
        RemoveFirma(firma);
    }
    return ok;
}

bool TBoFirmy::DeleteFirmaById(int id, bool askFiles)
{
    m_lastRefusal = RightRefusal(RightSmazat);
    if (m_lastRefusal)
        return false;
    const std::unique_ptr<TBoFirma> firma = LoadFirma(id);
    return DeleteFirma(*firma, askFiles);
}

void TBoFirmy::RemoveFirma(TBoFirma& firma)
{
    // The user's access is withdrawn first, while firma surely still has its id. DeleteFirma does
    // not touch firma after this call returns.
    if (CurrentUser)
        CurrentUser->SetFirmaAccess(firma.ID(), false);
    DeleteBo(&firma);
}

// --- subject words ------------------------------------------------------------------------

namespace {

// Cases are counted from 1 to 7 and the table from 0, so case 4 of the first table is its entry 3,
// "firmu"; a number outside gives an empty text. The parameter is a reference to an array of
// exactly 7, so a table of another length does not compile.
QString WordOf(const char* const (&words)[7], int grammaticalCase)
{
    if (grammaticalCase < 1 || grammaticalCase > 7)
        return {};
    return QString::fromUtf8(words[grammaticalCase - 1]);
}

// In the usual order of Czech cases: nominative, genitive, dative, accusative, vocative, locative,
// instrumental. WordOf picks by position, so the order and the repeated forms have to stay.
const char* const kFirmaWords[7] = {"firma", "firmy", "firmě", "firmu", "firmo", "firmě", "firmou"};
const char* const kDomacnostWords[7] = {"domácnost",  "domácnosti", "domácnosti", "domácnost",
                                        "domácnosti", "domácnosti", "domácností"};
const char* const kFirmyWords[7] = {"firmy", "firem", "firmám", "firmy", "firmy", "firmách", "firmami"};

}  // namespace

QString SubjectNounByCase(int grammaticalCase)
{
    // With no company open the word is the general "firma", the same one SubjectNounByCaseGeneral
    // gives regardless of what is open.
    const TFirmaIdentity* open = CurrentFirma();
    // Rights kind 2 is the household.
    if (open && open->RightsKind() == 2)
        return WordOf(kDomacnostWords, grammaticalCase);
    return WordOf(kFirmaWords, grammaticalCase);
}

QString SubjectNounByCaseGeneral(int grammaticalCase) { return WordOf(kFirmaWords, grammaticalCase); }

QString SubjectNounPluralByCase(int grammaticalCase) { return WordOf(kFirmyWords, grammaticalCase); }

}  // namespace pelorn::data
