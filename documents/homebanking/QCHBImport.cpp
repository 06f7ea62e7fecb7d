// The import of home-banking statement files: settings, reading, checks,
// the writing of one file as one unit of work through the statement and
// item rules, the re-import question and the move of the imported file.
#include "documents/homebanking/QCHBImport.h"
#include "documents/homebanking/QCHBItems.h"

#include "data/QBoFirma.h"
#include "documents/data/DataModC.h"
#include "documents/data/QCPaymentRules.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/DbMaintenance.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace pelorn::documents::homebanking {

using namespace Qt::Literals::StringLiterals;
using bankfiles::THBParseResult;
using bankfiles::THBRow;
using dataset::TDataSetState;
using db::SqlBuilder;

namespace {

// One hook for the whole process, not for each import object; while it is empty, the writing loop
// skips it.
std::function<void(int)> s_beforeItem;

// A refusal of the writing with its message (nothing of the file stays).
struct TWriteRefusal {
    // Thrown inside the unit of work by WriteHBToStatements and caught there. It carries a
    // complete text for the user, so it is shown without the general prefix that other exceptions
    // get.
    QString Message;
};

// The word for the company in the grammatical case that the messages need after "Nastavení".
QString FirmaWord() { return data::SubjectNounByCase(2); }

// Day and month go without leading zeros: 5 March 2024 gives "5.3.2024".
QString ShortDate(const QDate& d) { return d.toString(u"d.M.yyyy"_s); }

}  // namespace

// A user interface that does not override this question refuses files whose figures disagree with
// their items.
bool THBImportUi::ConfirmUnreconciled(const QString&) { return false; }

// The hook stays set for later imports until it is replaced; an empty function switches it off.
void THBImport::SetBeforeItemHook(std::function<void(int)> hook) { s_beforeItem = std::move(hook); }

// Both references are kept, not copied, so the module and the user interface must outlive the
// import object.
THBImport::THBImport(TdmC& module, THBImportUi& ui) : m_module(module), m_ui(ui) {}

// Backslashes are turned into slashes before the search, and the path as found on the disk is
// returned instead of the stored spelling. A path that leads to a file and not to a folder counts
// as not found.
QString FindSettingsFolder(const QString& stored)
{
    QString path = stored.trimmed();
    if (path.isEmpty())
        return {};
    path.replace(u'\\', u'/');
    const QString found = db::findPathIgnoringCase(path);
    return !found.isEmpty() && QFileInfo(found).isDir() ? found : QString();
}

bool THBImport::GetRadaHBSettings(const QString& series, THBSeriesSettings& s)
{
    // Reset first, so that a refusal cannot leave values of an earlier series in the caller's
    // structure.
    s = {};
    s.Series = series;
    db::Database* database = m_module.dbS();
    if (!database || series.isEmpty())
        return false;
    SqlBuilder q;
    // The columns are read below by position, 0 to 6 in this order, so a change of the list has to
    // be carried over to the indexes.
    q.raw(u"select "_s)
        .identList({u"BaUcet"_s, u"KodBanky"_s, u"PouzivaHB"_s, u"FormatHB"_s, u"CestaKVypisu"_s,
                    u"PresunoutVypisPoZprac"_s, u"CestaProPresunVypisu"_s});
    q.raw(u" from "_s).ident(database->requireTable(u"LFIRMAUC.DB"_s)).raw(u" where "_s);
    q.append(SqlBuilder::equals({u"DoklRada"_s}, {series}));
    db::Statement st = database->prepare(q);
    if (!st.next())
        return false;
    s.Account = st.text(0);
    s.BankCode = st.text(1);
    // A null flag counts as off. The account, bank code and statement folder are filled in either
    // way; the format and the move settings are taken over only when home banking is on.
    const bool used = !st.isNull(2) && st.boolean(2);
    s.StatementFolder = st.text(4);
    s.StatementFolder.replace(u'\\', u'/');
    if (used) {
        s.Format = st.text(3).trimmed();
        s.Move = !st.isNull(5) && st.boolean(5);
        s.MoveFolder = st.text(6);
        s.MoveFolder.replace(u'\\', u'/');
    }
    // Filled settings alone do not mean success: the account must not be blank and the format code
    // must be a known one. Whether a reader exists for that format is a separate question, asked
    // by ImportHB.
    return !s.Account.trimmed().isEmpty() && bankfiles::IsHBFormatCode(s.Format);
}

// All refusals that concern the whole import come before the file dialog. After it each file
// stands alone: a failed one is reported and the loop goes on, so of three files with one bad the
// summary shows 3 selected and 2 processed.
void THBImport::ImportHB(const QString& series, QString& importDir)
{
    m_selected = m_processed = 0;
    // A statement still being edited stops the import, because the writing goes through this same
    // table.
    if (m_module.taBanka.Active() && m_module.taBanka.State() != TDataSetState::dsBrowse) {
        m_ui.Error(u"Není uložen naposled změněný záznam, uložte jej a spusťte import znovu"_s);
        return;
    }
    if (series.isEmpty()) {
        m_ui.Error(u"Import bankovního výpisu nelze provést při výběru Vše. Vyberte konkrétní dokladovou řadu."_s);
        return;
    }
    THBSeriesSettings settings;
    if (!GetRadaHBSettings(series, settings)) {
        m_ui.Error(
            u"Dokladová řada %1 není přiřazena žádnému bankovnímu účtu, nebo nejsou nastaveny parametry pro "
            "homebanking. V Nastavení %2, v části Homebanking, přiřaďte řadu dokladů a nastavte parametry "
            "bankovním účtům, u nichž používáte homebanking."_s.arg(series, FirmaWord()));
        return;
    }
    if (!bankfiles::HasHBReader(settings.Format)) {
        m_ui.Error(
            u"Import výpisů ve formátu %1 není k dispozici. Zvolte v Nastavení %2, v části Homebanking, jiný "
            "formát výpisů."_s.arg(settings.Format, FirmaWord()));
        return;
    }
    // The folder from the settings has precedence; the window's last folder serves only when the
    // stored one is empty or is not on the disk.
    QString folder = FindSettingsFolder(settings.StatementFolder);
    if (folder.isEmpty())
        folder = importDir;
    const QStringList files = m_ui.ChooseFiles(folder, bankfiles::HBStatementFileFilter(settings.Format));
    if (files.isEmpty())
        return;
    // Remembered as soon as files are chosen, so the next dialog can start there even if every
    // file fails.
    importDir = QFileInfo(files.first()).absolutePath();
    m_selected = int(files.size());
    QString summary;
    for (const QString& path : files) {
        QString message;
        if (!ImportHBFile(path, settings, message)) {
            m_ui.Error(message + u"\r\n("_s + u"importovaný soubor"_s + u':' + QFileInfo(path).fileName() + u')');
            continue;
        }
        ++m_processed;
        if (!message.isEmpty())
            summary += u"\r\n"_s + message;
    }
    QString text = u"Import ukončen, souborů: vybráno %1, zpracováno %2"_s.arg(m_selected).arg(m_processed);
    if (!summary.isEmpty())
        text += u"\r\n"_s + summary;
    m_ui.Info(text);
}

// The result speaks of the writing only. Once the statements are stored, a failed move does not
// turn it to false; the user learns of it from the text added to the message.
bool THBImport::ImportHBFile(const QString& path, const THBSeriesSettings& settings, QString& message)
{
    message.clear();
    const QString fileName = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        message = u"Soubor %1 nelze číst: %2"_s.arg(fileName, file.errorString());
        return false;
    }
    // The whole content is read and the file closed before the processing, so that this handle
    // does not stand in the way of the later move.
    const QByteArray bytes = file.readAll();
    file.close();
    m_ui.Status(u"Probíhá import výpisu ze souboru"_s + u' ' + fileName);
    const bool ok = ProcessHBFile(bytes, fileName, settings, message);
    // The status is cleared before the result is examined, so it does not stay on after a refused
    // file.
    m_ui.Status(QString());
    if (!ok || !settings.Move)
        return ok;
    QString moveMessage;
    MoveImportedFile(path, settings.MoveFolder, moveMessage);
    message = message.isEmpty() ? moveMessage : message + u"\r\n"_s + moveMessage;
    return true;
}

// Tries a rename first and falls back to a copy compared by hash. The stored folder text, not the
// path found, goes into the messages, so the user sees it as it is written in the settings.
bool THBImport::MoveImportedFile(const QString& path, const QString& stored, QString& message)
{
    const QString fileName = QFileInfo(path).fileName();
    const QString folder = FindSettingsFolder(stored);
    const QString notMoved =
        u"Soubor %1 nebylo možné po importu přesunout do %2. Přesuňte jej ručně a zkontrolujte "
        "cesty v Nastavení %3, Homebanking."_s.arg(fileName, stored, FirmaWord());
    if (folder.isEmpty()) {
        message = notMoved;
        return false;
    }
    const QString target = QDir(folder).filePath(fileName);
    // Never over a file that is there already.
    if (QFileInfo::exists(target)) {
        message = notMoved;
        return false;
    }
    if (!QFile::rename(path, target)) {
        // Another file system: a copy, checked, and then the original removed.
        QFile source(path);
        // An empty result means that the file could not be read. An empty file is not mistaken for
        // this, since its SHA-256 is still 32 bytes long.
        const auto digest = [](const QString& p) {
            QFile f(p);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            return f.open(QIODevice::ReadOnly) && hash.addData(&f) ? hash.result() : QByteArray();
        };
        const QByteArray original = digest(path);
        if (original.isEmpty() || !QFile::copy(path, target) || digest(target) != original) {
            // A partial or damaged copy is deleted; left in place, it would make the existence
            // test above refuse each later attempt under the same name.
            if (QFileInfo::exists(target) && digest(target) != original)
                QFile::remove(target);
            message = notMoved;
            return false;
        }
        if (!source.remove()) {
            message = notMoved;
            return false;
        }
    }
    message = u"Soubor %1 byl po importu přesunut do %2."_s.arg(fileName, stored);
    return true;
}

// The checks run from the file as a whole to its details: content, structure, account, dates,
// currencies, figures. Nothing is written until all have passed, and the question about
// disagreeing figures comes last, so the user is not asked about a file that would be refused
// anyway. On success the message holds the notes of the writing, or is empty.
bool THBImport::ProcessHBFile(const QByteArray& bytes, const QString& fileName, const THBSeriesSettings& settings,
                              QString& message)
{
    if (bytes.trimmed().isEmpty()) {
        message = u"Soubor neobsahuje výpis z účtu"_s;
        return false;
    }
    const THBParseResult parsed = bankfiles::ParseHBFile(settings.Format, bytes, settings.Account, settings.BankCode);
    if (!parsed.Ok) {
        // The line number is given only when the reader supplied one; zero stands for an error
        // without a particular line.
        const QString reason =
            parsed.Line > 0 ? u"řádek %1: %2"_s.arg(parsed.Line).arg(parsed.Message) : parsed.Message;
        message = u"Chyba při importu výpisu. %1"_s.arg(reason);
        return false;
    }
    const QString seriesAccount = bankfiles::HBComparableAccount(settings.Account);
    // The two accounts are compared in the comparable form, while the message shows them in their
    // readable forms.
    if (parsed.FileAccount != seriesAccount) {
        message =
            u"Bankovní účet %1, přiřazený vybrané dokladové řadě, neodpovídá číslu účtu %2 v importovaném "
            "výpisu."_s.arg(settings.Account, ledger::DenormalizeBankAccountNumber(parsed.FileAccount));
        return false;
    }
    // Every statement of the series' account within the processed period.
    for (const THBRow& row : parsed.Rows)
        if (row.Hlavicka && row.BaUcetFirmy == seriesAccount && !CheckHBStatementDate(row.DatumVypisu, message))
            return false;
    // The date the reader gives for the file as a whole is checked as well, in addition to the
    // dates of the single headers.
    if (!CheckHBStatementDate(parsed.StatementDate, message))
        return false;
    if (!CheckHBCurrencies(parsed, settings, message) || !ConfirmHBDiscrepancies(parsed, fileName, settings, message))
        return false;
    QString writeMessage;
    if (!WriteHBToStatements(parsed, fileName, settings, writeMessage)) {
        message = u"Chyba při zpracování importovaného výpisu. %1"_s.arg(writeMessage);
        return false;
    }
    message = writeMessage;
    return true;
}

// An invalid date is refused in any case. The period is compared only when the ledger module
// exists, its period check is on and the period has a valid end; otherwise any valid date passes.
bool THBImport::CheckHBStatementDate(const QDate& date, QString& message)
{
    if (!date.isValid()) {
        message = u"Chybné datum v importovaném výpisu. Zkontrolujte importovaný soubor."_s;
        return false;
    }
    ledger::TdmL* l = ledger::dmL;
    if (l && l->CheckPeriod() && l->PeriodTo().isValid() && !l->IsDateInZpracovavaneObdobi(date)) {
        message =
            u"Importovaný výpis ze dne %1 je mimo zpracovávané období (%2 - %3). Zpracovávané období můžete "
            "změnit v Nastavení"_s.arg(ShortDate(date), ShortDate(l->PeriodFrom().date()),
                                       ShortDate(l->PeriodTo().date()));
        return false;
    }
    return true;
}

bool THBImport::CheckHBCurrencies(const THBParseResult& parsed, const THBSeriesSettings& settings, QString& message)
{
    const QString seriesAccount = bankfiles::HBComparableAccount(settings.Account);
    // A series without a currency of its own is treated as kept in CZK, and the items are compared
    // with that.
    QString seriesCurrency = payments::SeriesCurrency(settings.Series);
    if (seriesCurrency.isEmpty())
        seriesCurrency = u"CZK"_s;
    db::Database* database = m_module.dbS();
    // The company's own currency needs no row in the register.
    QString homeCurrency = ledger::dmL ? ledger::dmL->FirmaString(u"Mena"_s) : QString();
    // Currencies already accepted, starting with the company's own. Each further code is looked up
    // in the register once, however many items carry it.
    QStringList known{homeCurrency.isEmpty() ? u"CZK"_s : homeCurrency};
    const THBRow* header = nullptr;
    for (const THBRow& row : parsed.Rows) {
        if (row.Hlavicka)
            header = &row;
        // Only items of the series' account that name a currency are tested; an item without one
        // passes and falls under the series.
        if (row.Hlavicka || row.BaUcetFirmy != seriesAccount || row.MenaCastky.isEmpty())
            continue;
        // Names the item for either message, with a decimal comma: 1234.5 is shown as "1234,50".
        // The date comes from the last header passed and is left out when there is none or it is
        // invalid.
        const QString item = u"Položka výpisu%1 na částku %2 %3"_s.arg(
            header && header->DatumVypisu.isValid() ? u" ze dne "_s + ShortDate(header->DatumVypisu) : QString(),
            QString::number(row.Castka, 'f', 2).replace(u'.', u','), row.MenaCastky);
        // The register is asked before the series' currency is compared, so an unknown code is
        // reported as unknown and not as a mismatch.
        if (!known.contains(row.MenaCastky)) {
            SqlBuilder q;
            q.raw(u"select 1 from "_s).ident(database->requireTable(u"LMENY.DB"_s)).raw(u" where "_s);
            q.append(SqlBuilder::equals({u"Mena"_s}, {row.MenaCastky}));
            if (database->scalar(q).isNull()) {
                const bankfiles::THBCurrency iso = bankfiles::HBCurrencyByCode(row.MenaCastky);
                message = u"%1: měna %2%3 není v seznamu měn. Doplňte ji do seznamu měn a spusťte import znovu."_s.arg(
                    item, row.MenaCastky, iso.Name.isEmpty() ? QString() : u" ("_s + iso.Name + u')');
                return false;
            }
            known << row.MenaCastky;
        }
        if (row.MenaCastky != seriesCurrency) {
            message =
                u"%1: dokladová řada %2 je vedena v měně %3. Výpisy účtu v měně %4 importujte do dokladové "
                "řady v této měně."_s.arg(item, settings.Series, seriesCurrency, row.MenaCastky);
            return false;
        }
    }
    return true;
}

bool THBImport::ConfirmHBDiscrepancies(const THBParseResult& parsed, const QString& fileName,
                                       const THBSeriesSettings& settings, QString& message)
{
    const QString seriesAccount = bankfiles::HBComparableAccount(settings.Account);
    QStringList texts;
    // The header index is tested against the rows before use, and discrepancies in statements of
    // other accounts are dropped, since those statements are not imported.
    for (const bankfiles::THBDiscrepancy& d : parsed.Discrepancies)
        if (d.Header < parsed.Rows.size() && parsed.Rows[d.Header].BaUcetFirmy == seriesAccount)
            texts << bankfiles::HBDiscrepancyText(parsed, d);
    if (texts.isEmpty())
        return true;
    if (m_ui.ConfirmUnreconciled(
            u"Zůstatky nebo obraty výpisů v souboru %1 nesouhlasí s jejich položkami:\r\n%2\r\n"
            "Soubor je patrně neúplný nebo poškozený. Importovat jej přesto?"_s.arg(fileName, texts.join(u"\r\n"_s))))
        return true;
    // The refusal repeats all the discrepancies, so they also reach a user interface that refuses
    // without showing the question.
    message = u"Zůstatky nebo obraty výpisů nesouhlasí s jejich položkami, soubor nebyl importován.\r\n"_s +
              texts.join(u"\r\n"_s);
    return false;
}

// Takes the stored statements of the same series and date and compares their items with those of
// the file. The header argument must be the index of a header row; its items are the rows after it
// up to the next header.
QString THBImport::FindImportedStatement(const std::vector<THBRow>& rows, size_t header, const QString& series)
{
    db::Database& database = *m_module.dbS();
    // The file's items of this statement: amount in hundredths, direction, symbol.
    using TKey = std::tuple<qint64, QString, QString>;
    // Amounts are compared as whole hundredths, so tiny differences between floating-point values
    // do not hide a match.
    std::vector<TKey> items;
    for (size_t i = header + 1; i < rows.size() && !rows[i].Hlavicka; ++i)
        items.emplace_back(documents::Hundredths(rows[i].Castka), rows[i].SmerPlatby, rows[i].VS);
    // Both lists are sorted, so the order of the items does not matter, while repeated items still
    // count: two equal payments in the file need two in the stored statement.
    std::sort(items.begin(), items.end());
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"DoklCislo"_s});
    q.raw(u" from "_s).ident(database.requireTable(u"CBANKA.DB"_s)).raw(u" where "_s);
    q.append(SqlBuilder::equals({u"DoklRada"_s, u"KdyVystaveno"_s}, {series, rows[header].DatumVypisu}));
    // The numbers are collected first, so this statement is finished before the queries for the
    // items begin.
    QStringList candidates;
    {
        db::Statement st = database.prepare(q);
        while (st.next())
            candidates << st.text(0);
    }
    for (const QString& cislo : candidates) {
        SqlBuilder qi;
        qi.raw(u"select "_s).identList({u"Castka"_s, u"SmerPlatby"_s, u"VarSym"_s});
        qi.raw(u" from "_s).ident(database.requireTable(u"CBANKAP.DB"_s)).raw(u" where "_s);
        qi.append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {series, cislo}));
        db::Statement st = database.prepare(qi);
        std::vector<TKey> stored;
        while (st.next())
            stored.emplace_back(documents::Hundredths(st.isNull(0) ? 0.0 : st.real(0)), st.text(1), st.text(2));
        std::sort(stored.begin(), stored.end());
        // A statement without items is not reported as imported; otherwise any two empty
        // statements of one day would match. The first match is enough, because the caller needs
        // just one designation for its question.
        if (!items.empty() && stored == items)
            return series + cislo;
    }
    return {};
}

// Works in three stages: questions about repeated statements, the writing of all rows in one unit,
// and the tidying of the tables after a failure. Headers must precede their items in the rows,
// because each item goes to the last header written.
bool THBImport::WriteHBToStatements(const THBParseResult& parsed, const QString& fileName,
                                    const THBSeriesSettings& settings, QString& message)
{
    message.clear();
    m_batchedStatements = 0;
    if (!m_module.IsFirmaOpen() || !ledger::dmL)
        return true;
    ledger::TdmL& l = *ledger::dmL;
    TdmC& c = m_module;
    TFTable& h = c.taBanka;
    TFTable& p = c.taBankaP;
    const QString series = settings.Series;
    const QString seriesAccount = bankfiles::HBComparableAccount(settings.Account);
    const std::vector<THBRow>& rows = parsed.Rows;
    QStringList messages;

    // Statements already imported: the user decides (the default is not to import).
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].Hlavicka || rows[i].BaUcetFirmy != seriesAccount)
            continue;
        const QString existing = FindImportedStatement(rows, i, series);
        if (!existing.isEmpty() &&
            !m_ui.ConfirmReimport(u"Výpis ze dne %1 ze souboru %2 se zdá být již importován jako doklad %3 (stejné "
                                  "datum, částky, směry a variabilní symboly). Importovat jej přesto znovu?"_s.arg(
                                      ShortDate(rows[i].DatumVypisu), fileName, existing))) {
            message = u"Výpis ze dne %1 byl již importován jako doklad %2, soubor nebyl importován."_s.arg(
                ShortDate(rows[i].DatumVypisu), existing);
            return false;
        }
    }

    detail::TStatementTables tables(c, series);
    if (!tables.Ready()) {
        message = u"Neexistující dokladová řada %1"_s.arg(series);
        return false;
    }
    const bool homeCurrency = detail::SeriesInHomeCurrency(series);
    bool ok = true;
    {
        TdmC::TQuietScope quiet(c);
        // Each statement is recounted once, when its last item is written;
        // the payment dates of the documents the file pays are refreshed
        // once for the whole file, before its unit commits.
        struct TDeferRecount {
            TdmC& Module;
            // The earlier values are restored by the destructor, also when the writing throws, so
            // an outer caller that has set the flags keeps its own setting.
            bool Previous, PreviousDates;
            explicit TDeferRecount(TdmC& m)
                : Module(m), Previous(m.DeferBankRecount), PreviousDates(m.DeferPaidDatesRefresh)
            {
                m.DeferBankRecount = true;
                m.DeferPaidDatesRefresh = true;
            }
            ~TDeferRecount()
            {
                Module.DeferBankRecount = Previous;
                Module.DeferPaidDatesRefresh = PreviousDates;
            }
        } defer(c);
        db::Database& database = *c.dbS();
        try {
            // Declared first in the block and therefore destroyed last: when an exception leaves
            // the block, both batches are gone before the unit ends.
            TdmC::TJournalUnit unit(c);
            // The items go in the batch form: rows and paid amounts by
            // statements prepared once for the file.
            std::optional<TdmC::TBankItemsBatch> batch(std::in_place, c);
            // The statements in their batch form, numbered from the series.
            TdmC::TBankHeadersBatch headers(c, series);
            const QString headersTable = database.requireTable(u"CBANKA.DB"_s);
            // Counts only items of the series' account, so it can differ from the row's position
            // in the file.
            int itemNo = 0;
            // The items' table grows inside the unit, where a server never
            // analyses it: its statistics are renewed at 1,000 items and
            // whenever the file's items have doubled, so that the look-ups
            // of a statement's items keep to its key instead of reading
            // every item of the series.
            int nextItemsStatistics = 1000;
            QStringList otherAccounts;
            bool headerWritten = false;
            // The paid documents of the coming items' variable symbols are
            // read in blocks ahead of their items (up to the next statement,
            // whose recount forgets them).
            constexpr qsizetype kLookAhead = 256;
            size_t readAheadUntil = 0;
            for (size_t at = 0; at < rows.size(); ++at) {
                const THBRow& row = rows[at];
                // Rows of other accounts, headers included, are passed over; each such account is
                // noted once, however many rows it has.
                if (row.BaUcetFirmy != seriesAccount) {
                    if (!otherAccounts.contains(row.BaUcetFirmy)) {
                        otherAccounts << row.BaUcetFirmy;
                        messages << u"Importovaný soubor obsahuje ještě pohyby dalšího bankovního účtu %1"_s.arg(
                            ledger::DenormalizeBankAccountNumber(row.BaUcetFirmy));
                    }
                    continue;
                }
                if (row.Hlavicka) {
                    // The previous statement is complete when the next header comes; the last one
                    // has no successor and is recounted after the loop.
                    if (headerWritten)
                        headers.Recount();
                    // Read with the series held for the import's unit, so
                    // that another station numbering in it waits.
                    const QString storedNext = ledger::dmL->LockNextDocumentNumber(series);
                    const QString nextNo = storedNext.isEmpty() ? u"0"_s : storedNext;
                    // The file's statement number replaces the last three characters of the next
                    // number: "230045" with "012" gives "230012". When the next number is shorter,
                    // as "0" is, nothing of it remains and the result is "012".
                    const QString cislo =
                        row.CisloVypisu.isEmpty()
                            ? nextNo
                            : nextNo.left(std::max<qsizetype>(0, nextNo.size() - 3)) + row.CisloVypisu;
                    SqlBuilder exists;
                    exists.raw(u"select 1 from "_s).ident(headersTable).raw(u" where "_s);
                    exists.append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {series, cislo}));
                    // Checked inside the unit, after the series is locked, and so it also finds a
                    // number written for an earlier statement of this same file.
                    if (!database.scalar(exists).isNull())
                        throw TWriteRefusal{
                            row.CisloVypisu.isEmpty()
                                ? u"Doklad %1, nastavený podle příštího čísla v seznamu dokladových řad, již existuje, "
                                  "zkontrolujte seznam dokladových řad nebo doklad nejprve smažte"_s.arg(series + cislo)
                                : u"Doklad %1 již existuje, zkontrolujte nebo jej nejprve smažte"_s.arg(series +
                                                                                                        cislo)};
                    headers.Append(cislo, storedNext, row.DatumVypisu, fileName);
                    headerWritten = true;
                    // Makes the first item of the new statement start a fresh block, since what
                    // was read ahead for the previous statement no longer holds.
                    readAheadUntil = at + 1;
                    continue;
                }
                // An item ahead of the first header has no statement to belong to, so the whole
                // file is refused.
                if (!headerWritten)
                    throw TWriteRefusal{bankfiles::HBStructureMessage()};
                if (at >= readAheadUntil) {
                    QStringList symbols;
                    size_t next = at;
                    // The limit counts symbols and not rows: items without a symbol and rows of
                    // other accounts are passed over, so a block may cover more than 256 rows. It
                    // ends at any header, whichever account that has.
                    for (; next < rows.size() && !rows[next].Hlavicka && symbols.size() < kLookAhead; ++next)
                        if (rows[next].BaUcetFirmy == seriesAccount && !rows[next].VS.isEmpty())
                            symbols << rows[next].VS;
                    batch->LookAhead(symbols);
                    readAheadUntil = next;
                }
                ++itemNo;
                // Runs inside the try block, so an exception derived from std::exception thrown by
                // the hook ends the file like a failure of the writing itself.
                if (s_beforeItem)
                    s_beforeItem(itemNo);
                // An item without a valid due date takes the date of its statement. The batch is
                // handed over so that the item uses the statements prepared for the file.
                detail::StoreImportedItem(c,
                                          {row.SmerPlatby, row.BaUcet, row.KodBanky, row.VS, row.KS, row.SS, row.Text,
                                           QString(), row.AV, row.MenaPlatby, row.Castka, row.CastkaPlatby, row.Kurz,
                                           row.DatumSpl.isValid() ? row.DatumSpl : row.DatumVypisu, row.DatumOdepsani},
                                          homeCurrency, &*batch);
                if (itemNo >= nextItemsStatistics) {
                    nextItemsStatistics *= 2;
                    db::updateStatistics(database, u"CBANKAP.DB"_s);
                }
                // Such an item has been stored all the same; the user gets one note for the file,
                // not one for each item.
                if (row.Castka == 0.0 || row.SmerPlatby.isEmpty()) {
                    const QString t =
                        u"Při importu se vyskytla nezadaná částka nebo směr platby. Zkontrolujte "
                        "vytvořené výpisy."_s;
                    if (!messages.contains(t))
                        messages << t;
                }
            }
            if (headerWritten)
                headers.Recount();
            // The order matters: the batched headers are finished before their count is read, and
            // the postponed payment dates are refreshed while the unit is still open, so they are
            // committed or dropped together with the statements.
            headers.Finish();
            m_batchedStatements = headers.Batched();
            c.RefreshDeferredPaidDates();
            // The batch gives back its locks inside the unit.
            batch.reset();
            unit.Commit();
        } catch (const TWriteRefusal& refusal) {
            ok = false;
            message = refusal.Message;
        } catch (const std::exception& e) {
            ok = false;
            message = u"Chyba při importu "_s + u": "_s + QString::fromUtf8(e.what());
        }
        if (!ok) {
            // Nothing of the file stays: the tables show what is stored.
            if (p.State() != TDataSetState::dsBrowse)
                p.Cancel();
            if (h.State() != TDataSetState::dsBrowse)
                h.Cancel();
        }
    }
    if (!ok) {
        // Done after the quiet scope and the deferral have ended. Tables that are closed or still
        // being edited are left alone, so a refresh cannot disturb an unfinished record.
        for (TFTable* t : {&h, &p, &c.taPZ, &c.taDenik, &l.taDoklRady})
            if (t->Active() && t->State() == TDataSetState::dsBrowse)
                t->Refresh();
        return false;
    }
    // The notes are joined one to a line; a file without any gives an empty message, and ImportHB
    // then adds nothing to its summary.
    message = messages.join(u"\r\n"_s);
    return true;
}

}  // namespace pelorn::documents::homebanking
