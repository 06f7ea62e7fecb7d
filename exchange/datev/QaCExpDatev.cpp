/*
 * Exports accounting data as a set of semicolon-separated windows-1250 files plus an INI file that
 * describes their columns. RunDatevExport writes the INI file first, then the accounts, the
 * opening balances and the journal, all from one TDatevSources. The last two files come from the
 * same walk over the journal: records that touch the clearing account go to the opening balances,
 * the others to the journal file. The column lists in WriteDatevImportIni and the order of the
 * values in the writers must be changed together. The walks move the cursors of the datasets they
 * are given.
 */
#include "exchange/datev/QaCExpDatev.h"

#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <cmath>

namespace pelorn::exchange::datev {

using dataset::TDataSet;

namespace {

const QString kSep = QStringLiteral(";");
const QString kCrLf = QStringLiteral("\r\n");

QString Path(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

// Writes the bytes whole under a temporary name that then replaces Name.
void SaveWhole(const QString& path, const QByteArray& bytes)
{
    // Until commit() succeeds the old file stays in place; a QSaveFile destroyed without it
    // discards the temporary file.
    QSaveFile file(path);
    // A short write counts as a failure like a failed open or commit, so a truncated file never
    // replaces the old one.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EDatevError(QStringLiteral("Soubor %1 nelze zapsat: %2").arg(path, file.errorString()));
}

// Every line ends with CR LF, the last one too; an empty list writes an empty file.
void SaveLines(const QString& path, const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + kCrLf;
    SaveWhole(path, EncodeWindows1250(text));
}

// The field must exist in ds, since the result is used at once. SizeOf looks up fields that may be
// missing.
QString Text(TDataSet& ds, const char* field) { return ds.FieldByName(QString::fromLatin1(field))->AsString(); }

// The fallback serves a null dataset, a missing field and a field without a size, so a column gets
// a usable width in each case.
int SizeOf(TDataSet* ds, const char* field, int fallback)
{
    dataset::TField* f = ds ? ds->FindField(QString::fromLatin1(field)) : nullptr;
    return f && f->Size() > 0 ? f->Size() : fallback;
}

// Moves Settings to its first record. An empty answer equals no filled-in account, so records with
// both accounts filled in then all go to the journal file.
QString ClearingAccount(const TDatevSources& s)
{
    if (!s.Settings || !s.Settings->Active())
        return {};
    s.Settings->First();
    return Text(*s.Settings, "UcetPocatecniRozvazny");
}

// The keys of an INI file in their order, as read from windows-1250 (or
// UTF-8) text; lines that are no key (comments, blank lines) are kept.
struct TIniImage {
    struct TSection {
        QString Name;
        QStringList Lines;
    };
    std::vector<TSection> Sections;

    void Read(const QByteArray& bytes)
    {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (utf8.hasError())
            text = DecodeWindows1250(bytes);
        // A mark left in front would keep a header on the first line from being recognised, as
        // trimmed() does not remove it.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        // The nameless section takes the lines before the first header and makes sure that
        // Sections.back() exists for them.
        Sections.push_back({QString(), {}});
        for (QString line : text.split(QLatin1Char('\n'))) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            // The trimmed copy serves the tests only; a kept line goes in with its own spacing.
            // Lines of nothing but blanks are left out.
            const QString trimmed = line.trimmed();
            if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']')))
                Sections.push_back({trimmed.mid(1, trimmed.size() - 2), {}});
            else if (!trimmed.isEmpty())
                Sections.back().Lines << line;
        }
    }
    void Set(const QString& section, const QString& key, const QString& value)
    {
        TSection* target = nullptr;
        // The search does not stop at the first match, so of two sections with the same name the
        // last one gets the key.
        for (TSection& s : Sections)
            if (s.Name.compare(section, Qt::CaseInsensitive) == 0)
                target = &s;
        if (!target) {
            Sections.push_back({section, {}});
            // Taken after push_back, which may move the vector's elements.
            target = &Sections.back();
        }
        const QString line = key + QLatin1Char('=') + value;
        // The first line with the same key is replaced in place, so the order of the file stays:
        // "Year = 2023" becomes "Year=2024". A line such as "; Year=1" does not match, because its
        // left part is "; Year".
        for (QString& existing : target->Lines) {
            const qsizetype eq = existing.indexOf(QLatin1Char('='));
            if (eq >= 0 && existing.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
                existing = line;
                return;
            }
        }
        target->Lines << line;
    }
    QStringList Lines() const
    {
        QStringList out;
        for (const TSection& s : Sections) {
            if (s.Name.isEmpty() && s.Lines.isEmpty())
                continue;
            // Lines that stood before the first header are written back without one.
            if (!s.Name.isEmpty())
                out << QLatin1Char('[') + s.Name + QLatin1Char(']');
            out << s.Lines;
        }
        return out;
    }
};

// The keys to set, in order.
struct TIniKeys {
    // Each entry holds section, key and value in the order in which MergeDatevIniKeys takes them.
    QList<QStringList> Keys;
    void Set(const QString& section, const QString& key, const QString& value)
    {
        Keys << QStringList{section, key, value};
    }
};

}  // namespace

// Keys and sections not named in keys survive from the existing text, and later entries overwrite
// earlier ones. Empty bytes give a new file in the order of keys. The result is windows-1250 with
// CR LF even if the input was UTF-8 or had bare LF.
QByteArray MergeDatevIniKeys(const QByteArray& existing, const QList<QStringList>& keys)
{
    TIniImage ini;
    ini.Read(existing);
    // value() gives an empty string for a missing position, where an index would fail.
    for (const QStringList& key : keys)
        ini.Set(key.value(0), key.value(1), key.value(2));
    QString text;
    for (const QString& line : ini.Lines())
        text += line + kCrLf;
    return EncodeWindows1250(text);
}

// "221" becomes "221000" and "221100" stays as it is; longer accounts are cut to six characters.
// The padding adds three zeros at most, so "22" gives "22000".
QString DatevAccount(const QString& account) { return (account.trimmed() + QStringLiteral("000")).left(6); }

QString DatevAmount(double amount)
{
    const double hundredths = amount * 100.0;
    const double whole = std::round(hundredths);
    // Binary fractions miss the whole number slightly: 0.29 * 100 is 28.999999999999996 and must
    // come out as "29". The tolerance grows with the amount, as the rounding error does. An amount
    // such as 1.005 fails the test and keeps its fraction.
    if (std::fabs(hundredths - whole) < 1e-6 * std::max(1.0, std::fabs(whole)))
        return whole == 0.0 ? QStringLiteral("0") : QString::number(qint64(whole));
    return dataset::FormatFloat(QString(), hundredths);
}

// The values are written without a wrapping delimiter, so a semicolon or line break inside a text
// would shift the columns or split the line. "a;b" becomes "a,b".
QString DatevText(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char(';'), QLatin1Char(','));
    // Replaced before the single characters, so that a CR LF pair gives one blank and not two.
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

// The result holds pointers to journal, ledger and firma, and AccountName refers to ledger, so all
// of them must outlive it. Warn is not set here; a caller that wants the warnings itself sets it
// afterwards.
TDatevSources DatevSourcesOf(TDataSet& journal, ledger::TdmL& ledger, const data::TBoFirma* firma)
{
    TDatevSources s;
    s.Journal = &journal;
    s.Accounts = &ledger.taRozvrh;
    s.Settings = &ledger.taFirma;
    s.Firma = firma;
    s.AccountName = [&ledger](const QString& account) { return ledger.LookupUcetNazev(account); };
    s.VersionText3 = data::PrgParam ? data::PrgParam->VersionText3() : QString();
    // Taken once, so the year and the date in the INI file agree even when the export runs over
    // midnight.
    s.Today = QDate::currentDate();
    return s;
}

void WriteDatevImportIni(const QString& folder, const TDatevSources& s)
{
    // Checked before any file is touched; as this is the first step of RunDatevExport, an export
    // without a company writes nothing.
    if (!s.Firma)
        throw EDatevError(QStringLiteral("Firma neni aktivni"));
    const data::TBoFirma& f = *s.Firma;
    const QString path = Path(folder, kDatevImportIni);
    QByteArray bytes;
    QFile existing(path);
    // A missing file is normal and merges into empty bytes. One that exists but cannot be read
    // stops the export, because going on would replace it and lose its other keys.
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            throw EDatevError(QStringLiteral("Soubor %1 nelze přečíst: %2").arg(path, existing.errorString()));
        bytes = existing.readAll();
    }
    TIniKeys ini;
    const QString info = QStringLiteral("INFO");
    ini.Set(info, QStringLiteral("Name"), f.Nazev());
    ini.Set(info, QStringLiteral("Adress1"), (f.Ulice() + QLatin1Char(' ') + f.CisloPopisne()).trimmed());
    ini.Set(info, QStringLiteral("Adress2"), f.PSC() + QLatin1Char(' ') + f.Misto());
    ini.Set(info, QStringLiteral("Year"), QString::number(s.Today.year()));
    ini.Set(info, QStringLiteral("ID"),
            QStringLiteral("Pelorn2001/%1/%2")
                .arg(s.VersionText3,
                     dataset::FormatDateTime(dataset::CzechFormat::shortDateFormat(), s.Today.startOfDay())));
    ini.Set(info, QStringLiteral("SH-ID"), QStringLiteral("MD"));
    ini.Set(info, QStringLiteral("ICO"), f.ICO());
    ini.Set(info, QStringLiteral("DIC"), f.DIC());
    // Description holds the name of the section that lists the columns, "FB-BW" pointing to
    // "FB-BW-DESC". Those names are repeated as literals below and must match.
    for (const auto& [section, file] : {std::pair{"FB-BW", kDatevJournal}, std::pair{"FB-EB", kDatevOpeningBalances},
                                        std::pair{"FB-KB", kDatevAccounts}}) {
        const QString name = QString::fromLatin1(section);
        ini.Set(name, QStringLiteral("DSN"), file);
        ini.Set(name, QStringLiteral("Delimiter"), QStringLiteral("59"));
        ini.Set(name, QStringLiteral("Description"), name + QStringLiteral("-DESC"));
    }
    const int nazev = SizeOf(s.Accounts, "Nazev", 60);
    // One entry for each of the 22 values that WriteDatevJournal writes, in the same order:
    // "Obrat" is values[0], "Ucet" values[7], "VS" values[20]. Widths taken from a dataset field
    // follow its size; the number beside it is the fallback.
    const std::vector<std::pair<const char*, int>> journal{{"Obrat", 12},
                                                           {"Strana-uctu", 1},
                                                           {"Ucetni-klic", 2},
                                                           {"Proti-ucet", SizeOf(s.Journal, "UcetD", 6)},
                                                           {"Doklad-1", 6},
                                                           {"Doklad-2", 6},
                                                           {"Datum", 4},
                                                           {"Ucet", 6},
                                                           {"Naklad-1", 4},
                                                           {"Naklad-2", 4},
                                                           {"Jednotka", 4},
                                                           {"Skonto", 10},
                                                           {"Text", SizeOf(s.Journal, "Text", 40)},
                                                           {"EU-ID", 15},
                                                           {"Danova-sazba", 4},
                                                           {"Mena", SizeOf(s.Settings, "Mena", 3)},
                                                           {"Castka-bazove-meny", 12},
                                                           {"Bazova-mena", 4},
                                                           {"Kurs", 11},
                                                           {"Cislo-dokladu", 17},
                                                           {"VS", 11},
                                                           {"Splatnost", 6}};
    for (const auto& [key, width] : journal)
        ini.Set(QStringLiteral("FB-BW-DESC"), QString::fromLatin1(key), QString::number(width));
    // Matches the six values that WriteDatevOpeningBalances joins.
    const std::vector<std::pair<const char*, int>> opening{{"Ucet", 6},       {"Text", nazev}, {"Pocatek-M", 12},
                                                           {"Pocatek-D", 12}, {"Obrat-M", 12}, {"Obrat-D", 12}};
    for (const auto& [key, width] : opening)
        ini.Set(QStringLiteral("FB-EB-DESC"), QString::fromLatin1(key), QString::number(width));
    ini.Set(QStringLiteral("FB-KB-DESC"), QStringLiteral("Ucet"), QStringLiteral("6"));
    ini.Set(QStringLiteral("FB-KB-DESC"), QStringLiteral("Text"), QString::number(nazev));
    // Written in one go after all keys are collected, so an error while collecting leaves the old
    // file as it was.
    SaveWhole(path, MergeDatevIniKeys(bytes, ini.Keys));
}

void WriteDatevAccounts(const QString& folder, const TDatevSources& s)
{
    QStringList lines;
    TDataSet& accounts = *s.Accounts;
    for (accounts.First(); !accounts.Eof(); accounts.Next()) {
        const QString ucet = Text(accounts, "Ucet");
        // A non-numeric account is reported but still written, and the walk goes on; each such
        // account gives its own warning.
        if (!IsIntegerStr(ucet.trimmed())) {
            const QString text = QStringLiteral(
                                     "Ucet %1 obsahuje nenumericky znak, exportovany soubor nebude mozne "
                                     "akceptovat v programu DATEV. Pro DATEV pouzivejte v oznaceni uctu pouze "
                                     "numericke znaky.")
                                     .arg(ucet);
            // With a handler set no message box appears, which lets the export run without a user.
            if (s.Warn)
                s.Warn(text);
            else
                MsgBoxWarning(QString(), text);
        }
        lines << DatevAccount(ucet) + kSep + DatevText(Text(accounts, "Nazev"));
    }
    SaveLines(Path(folder, kDatevAccounts), lines);
}

namespace {

// Walks the journal as the window yields it and saves the lines Line makes
// of its records (an empty answer writes none) as the file Name; Line gets
// the record, its debit and credit account and the clearing account.
void WriteJournalFile(const QString& folder, const QString& name, const TDatevSources& s,
                      const std::function<QString(TDataSet&, const QString&, const QString&, const QString&)>& line)
{
    // Read once before the walk, as it is the same for every record.
    const QString clearing = ClearingAccount(s);
    QStringList lines;
    TDataSet& journal = *s.Journal;
    // First() is needed because the preceding walk of the same export leaves the journal at its
    // end.
    for (journal.First(); !journal.Eof(); journal.Next()) {
        const QString text = line(journal, Text(journal, "UcetMD"), Text(journal, "UcetD"), clearing);
        if (!text.isEmpty())
            lines << text;
    }
    SaveLines(Path(folder, name), lines);
}

QString Amount(TDataSet& journal) { return DatevAmount(journal.FieldByName(QStringLiteral("Celkem"))->AsFloat()); }

}  // namespace

void WriteDatevOpeningBalances(const QString& folder, const TDatevSources& s)
{
    WriteJournalFile(folder, kDatevOpeningBalances, s,
                     [&s](TDataSet& journal, const QString& md, const QString& d, const QString& clearing) {
                         // Compared as stored, before DatevAccount pads or cuts the accounts.
                         // WriteDatevJournal makes the same two comparisons and skips what is
                         // taken here, so a record lands in exactly one of the files; change both
                         // together.
                         const bool onDebit = md == clearing;
                         if (!onDebit && d != clearing)
                             return QString();
                         const QString amount = Amount(journal);
                         // The clearing account on both sides is written as on the debit side.
                         const QString account = onDebit ? d : md;
                         // The line belongs to the account opposite the clearing account. With
                         // clearing account 701 and an amount of 100, debit 701 and credit 411
                         // give 411000, its name, 0, 10000, 0, 0; debit 221 and credit 701 give
                         // 221000, its name, 10000, 0, 0, 0.
                         return QStringList{DatevAccount(account),
                                            DatevText(s.AccountName ? s.AccountName(account) : QString()),
                                            onDebit ? QStringLiteral("0") : amount,
                                            onDebit ? amount : QStringLiteral("0"),
                                            QStringLiteral("0"),
                                            QStringLiteral("0")}
                             .join(kSep);
                     });
}

void WriteDatevJournal(const QString& folder, const TDatevSources& s)
{
    WriteJournalFile(folder, kDatevJournal, s,
                     [](TDataSet& journal, const QString& md, const QString& d, const QString& clearing) {
                         if (md == clearing || d == clearing)
                             return QString();
                         const QDate date = journal.FieldByName(QStringLiteral("KdyUcPripad"))->AsDate();
                         // Positions not set below stay empty but keep their separators, so each
                         // line has all 22 columns.
                         QStringList values(22);
                         values[0] = Amount(journal);
                         // Fixed, because each record gives one line seen from its debit account:
                         // that account is in values[7] and the credit account in values[3] as its
                         // counterpart.
                         values[1] = QStringLiteral("M");
                         values[3] = DatevAccount(d);
                         values[4] = DatevText(Text(journal, "DoklCislo"));
                         values[5] = Text(journal, "Poradi");
                         // Day and month with leading zeros fill the four characters of "Datum": 5
                         // March gives "0503". Without a valid date the column stays empty.
                         if (date.isValid())
                             values[6] = QStringLiteral("%1%2")
                                             .arg(date.day(), 2, 10, QLatin1Char('0'))
                                             .arg(date.month(), 2, 10, QLatin1Char('0'));
                         values[7] = DatevAccount(md);
                         values[12] = DatevText(Text(journal, "Text"));
                         values[19] = DatevText(Text(journal, "Doklad"));
                         values[20] = DatevText(Text(journal, "VarSym"));
                         return values.join(kSep);
                     });
}

void RunDatevExport(const QString& folder, const TDatevSources& sources)
{
    BeginWaitCursor();
    // The wait cursor must end on both paths, so an exception is caught, the cursor restored and
    // the same exception passed on. Files finished before the failure stay in the folder.
    try {
        WriteDatevImportIni(folder, sources);
        WriteDatevAccounts(folder, sources);
        WriteDatevOpeningBalances(folder, sources);
        WriteDatevJournal(folder, sources);
    } catch (...) {
        EndWaitCursor();
        throw;
    }
    // Ended before the message box, which waits for the user.
    EndWaitCursor();
    MsgBoxInfo(QString(), QStringLiteral("Proveden export účetních dat ve strukturě DATEV do adresáře ") + folder);
}

// Only builds the text; RunDatevExport passes its exceptions on without it, so showing the error
// is left to the caller.
QString DatevErrorText(const QString& message)
{
    return QStringLiteral("Chyba při exportu do formátu DATEV (%1)").arg(message);
}

}  // namespace pelorn::exchange::datev
