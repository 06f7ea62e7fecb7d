#include "invoicing/data/QSIssuedCommands.h"

#include "data/QDataGlobals.h"
#include "data/QBoUser.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FStrUtils.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/data/QSIssuedRows.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"

#include <QDateTime>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <exception>
#include <stdexcept>

namespace pelorn::invoicing {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCaption = QStringLiteral("Vydané faktury");
const QString kFieldDoklSRada = QStringLiteral("DoklSRada");
const QString kFieldDoklSCislo = QStringLiteral("DoklSCislo");

std::function<void(int)>& GenerateHook()
{
    static std::function<void(int)> hook;
    return hook;
}

std::function<void(const QString&, const QString&)>& NumberHook()
{
    static std::function<void(const QString&, const QString&)> hook;
    return hook;
}

// The variable symbol of a document number: its digits without the leading zeros.
QString VarSymOfGeneratedNumber(const QString& cislo)
{
    QString digits;
    for (const QChar c : cislo)
        if (c.isDigit())
            digits += c;
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    return digits == u"0"_s ? QString() : digits;
}

// The message of a failure, whatever kind it is.
QString ErrorText(const std::exception& e)
{
    if (const auto* engine = dynamic_cast<const db::EngineError*>(&e))
        return engine->message();
    return QString::fromUtf8(e.what());
}

// One source document held in memory: its header and its items, rows of
// the blocks they were read in (a block holds the rows of up to a hundred
// sources).
struct TSource {
    std::shared_ptr<const TIssuedRowBlock> Headers;
    qsizetype HeaderRow = 0;
    std::shared_ptr<const TIssuedRowBlock> Items;
    std::vector<qsizetype> ItemRows;  // in the order of their keys
    QDate DatumPoslUhrady;

    QVariant Header(const QString& name) const { return Headers->Value(HeaderRow, name); }
};

}  // namespace

// ---- the receivable of a generated invoice -----------------------------------------------

void TdmS::WriteVydaneFaktPZRow(const std::function<QVariant(const QString&)>& value, bool createNew)
{
    // The header fields of another name on the receivable, as the header's save maps them.
    static const std::pair<const char*, const char*> mapped[] = {
        {"UcetD", "UcetDal"},        {"KdyVystaveno", "KdyVyhotUD"}, {"KdyUcPripad", "KdyUskutUP"},
        {"ESazbaDPHz", "SazbaDPHz"}, {"ESazbaDPHs", "SazbaDPHs"},
    };
    db::Database& db = SharedDb();
    const QString pz = db.requireTable(u"CPZ.DB"_s);
    const QString pzz = db.requireTable(u"CPZZ.DB"_s);
    const QString rada = value(kFieldDoklSRada).toString();
    const QString cislo = value(kFieldDoklSCislo).toString();
    const SqlBuilder key = SqlBuilder::equals({kFieldDoklSRada, kFieldDoklSCislo}, {rada, cislo});
    double uhrazeno = 0, uhrazenoDrive = 0;
    if (!createNew) {
        SqlBuilder q;
        q.raw(u"select "_s).identList({u"Uhrazeno"_s, u"UhrazenoDrive"_s}).raw(u" from "_s).ident(pz);
        q.where(key);
        db::Statement st = db.prepare(q);
        if (!st.next())
            return;  // an invoice without its receivable keeps it missing; the maintenance makes it
        uhrazeno = st.real(0);
        uhrazenoDrive = st.real(1);
    }
    QStringList fields = SharedPZFields();
    QVariantList values;
    for (const QString& name : fields)
        values << value(name);
    for (const auto& [pzName, headerName] : mapped) {
        fields << QString::fromLatin1(pzName);
        values << value(QString::fromLatin1(headerName));
    }
    fields << u"StavUhrad"_s;
    values << PZPaymentState(value(u"TypDokladu"_s).toString(), value(u"Celkem"_s).toDouble(),
                             value(u"Zalohy"_s).toDouble(), uhrazeno, uhrazenoDrive, value(u"UhrazenoVse"_s).toBool());
    if (const int zmeneno = fields.indexOf(u"Zmeneno"_s); zmeneno >= 0)
        values[zmeneno] = QDateTime::currentDateTime();
    const QStringList pzzFields = {kFieldDoklSRada, kFieldDoklSCislo, u"SmerPlatby"_s, u"Mena"_s};
    const QVariantList pzzValues = {rada, cislo, value(u"SmerPlatby"_s), value(u"Mena"_s)};
    if (createNew) {
        fields << u"Uhrazeno"_s << u"UhrazVlastni"_s;
        values << 0.0 << 0.0;
        db.exec(SqlBuilder::insert(pz, fields, values));
        db.exec(SqlBuilder::insert(pzz, pzzFields, pzzValues));
    } else {
        db.exec(SqlBuilder::update(pz, fields, values, key));
        db.exec(SqlBuilder::update(pzz, pzzFields, pzzValues, key));
    }
}

// ---- generation -----------------------------------------------------------------------------

namespace {

// The receivable (CPZ) and payments row (CPZZ) of each new invoice of a run,
// the rows WriteVydaneFaktPZRow writes for a new invoice from its stored
// header: the fields the header gives, the payment state, nothing paid yet.
// The fields and their places in the header rows are found once per run
// (again only for rows of other names), and every value is bound by its
// position to statements prepared once: a run writes thousands.
class TGeneratedPZWriter {
public:
    TGeneratedPZWriter(TdmS& s, db::Database& db)
    {
        QStringList fields;
        for (auto& [pzName, headerName] : s.PZFieldSources()) {
            fields << pzName;
            m_headerNames << headerName;
        }
        m_zmeneno = int(fields.indexOf(u"Zmeneno"_s));
        fields << u"StavUhrad"_s << u"Uhrazeno"_s << u"UhrazVlastni"_s;
        m_pz = db.prepare(SqlBuilder::insert(db.requireTable(u"CPZ.DB"_s), fields, QVariantList(fields.size())));
        const QStringList pzzFields = {kFieldDoklSRada, kFieldDoklSCislo, u"SmerPlatby"_s, u"Mena"_s};
        m_pzz =
            db.prepare(SqlBuilder::insert(db.requireTable(u"CPZZ.DB"_s), pzzFields, QVariantList(pzzFields.size())));
    }

    // The rows of the invoice of the header row (its values as stored),
    // changed at `stamp`.
    void Insert(const TIssuedEditedRow& header, const QDateTime& stamp)
    {
        const TIssuedRowBlock& block = header.Block();
        if (block.Known != m_known || m_positions.empty()) {
            m_known = block.Known;
            m_positions.clear();
            for (const QString& name : m_headerNames)
                m_positions.push_back(block.IndexOf(name));
            for (const QString& name : {kFieldDoklSRada, kFieldDoklSCislo, u"SmerPlatby"_s, u"Mena"_s, u"TypDokladu"_s,
                                        u"Celkem"_s, u"Zalohy"_s, u"UhrazenoVse"_s})
                m_positions.push_back(block.IndexOf(name));
        }
        const size_t fields = size_t(m_headerNames.size());
        const auto at = [&](size_t i) -> const QVariant& { return header.At(m_positions[i]); };
        m_pz.reset();
        int index = 0;
        for (size_t i = 0; i < fields; ++i) {
            if (int(i) == m_zmeneno)
                m_pz.bind(++index, stamp);
            else
                m_pz.bind(++index, at(i));
        }
        m_pz.bind(++index, PZPaymentState(at(fields + 4).toString(), at(fields + 5).toDouble(),
                                          at(fields + 6).toDouble(), 0, 0, at(fields + 7).toBool()));
        m_pz.bind(++index, 0.0);
        m_pz.bind(++index, 0.0);
        m_pz.exec();
        m_pzz.reset();
        m_pzz.bind(1, at(fields).toString());
        m_pzz.bind(2, at(fields + 1).toString());
        m_pzz.bind(3, at(fields + 2));
        m_pzz.bind(4, at(fields + 3));
        m_pzz.exec();
    }

private:
    QStringList m_headerNames;  // of each receivable field but the payments' ones
    int m_zmeneno = -1;         // the place of the time of the change among them
    // The places of m_headerNames in the rows of m_known, then of the
    // designation, SmerPlatby, Mena and what the payment state needs.
    std::shared_ptr<const TIssuedRowNames> m_known;
    std::vector<int> m_positions;
    db::Statement m_pz, m_pzz;
};

}  // namespace

TSIssuedDocs::TSIssuedDocs(TdmS& s) : m_s(s) {}

void TSIssuedDocs::SetGenerateHook(std::function<void(int)> hook) { GenerateHook() = std::move(hook); }

void TSIssuedDocs::SetNumberHook(std::function<void(const QString&, const QString&)> hook)
{
    NumberHook() = std::move(hook);
}

QString TSIssuedDocs::TargetType(const QString& sourceType)
{
    if (sourceType == u"Z"_s || sourceType == u"P"_s)
        return u"F"_s;
    if (sourceType == u"F"_s)
        return u"D"_s;
    return {};
}

QStringList TSIssuedDocs::TargetSeriesLines(const QString& targetType, QStringList& codes)
{
    codes.clear();
    db::Database& db = m_s.SharedDatabase();
    const QString table = db.requireTable(m_s.Ledger().taDoklRady.TableName());
    int width = 5;
    for (const db::FieldDef& f : db.tableDef(table).fields)
        if (f.name.compare(u"Rada"_s, Qt::CaseInsensitive) == 0)
            width = f.size;
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"Rada"_s, u"Nazev"_s}).raw(u" from "_s).ident(table);
    q.where(SqlBuilder::equals({u"Agenda"_s, u"TypDokladu"_s}, {u"VF"_s, targetType}));
    q.raw(u" order by "_s).ident(u"Rada"_s);
    QStringList lines;
    db::Statement st = db.prepare(q);
    while (st.next()) {
        const QString rada = st.text(0).trimmed();
        codes << rada;
        lines << rada.leftJustified(width, u' ') + u" ... "_s + st.text(1);
    }
    return lines;
}

TIssuedGenerateResult TSIssuedDocs::Generate(const std::vector<TIssuedKey>& sources, const QString& targetRada,
                                             const TIssuedProgress& progress)
{
    TIssuedGenerateResult result;
    const QString target = targetRada.trimmed();
    if (target.isEmpty()) {
        MsgBoxError(kCaption, u"Nebyla vybrána řada, kam se má doklad přenést. Operace je přerušena."_s);
        return result;
    }
    db::Database& db = m_s.SharedDatabase();
    const QString headers = db.requireTable(m_s.taVydaneFaktH.TableName());
    const QString items = db.requireTable(m_s.taVydaneFaktP.TableName());
    const QString pz = db.requireTable(u"CPZ.DB"_s);
    ledger::TdmL& ledger = m_s.Ledger();

    // The series' type and account, the company's values: read once.
    QString targetType, seriesAccount;
    {
        SqlBuilder q;
        q.raw(u"select "_s).identList({u"TypDokladu"_s, u"Ucet"_s}).raw(u" from "_s);
        q.ident(db.requireTable(ledger.taDoklRady.TableName()));
        q.where(SqlBuilder::equals({u"Rada"_s}, {target}));
        db::Statement st = db.prepare(q);
        if (st.next()) {
            targetType = st.text(0).trimmed();
            seriesAccount = st.text(1);
        }
    }
    const bool doubleEntry = m_s.IsPU();
    const QString firmaMena = m_s.GetFirmaMena();
    const int dueDays = m_s.GetFirmaSplatnostPohl();
    const QDate today = QDate::currentDate();

    // Every source read whole before anything is written: the headers, the
    // items and the receivables' last payment dates of up to kReadBatch
    // sources of one series by one statement each (a statement per source
    // cost a round trip each on a server). A source whose stored key does
    // not come back as it was asked for is read by itself.
    using TKey = std::pair<QString, QString>;
    std::map<TKey, TSource> byKey;       // by their stored keys
    std::map<TKey, TSource> byAskedKey;  // the sources read by themselves
    std::vector<const TSource*> read;    // in the order the sources were marked
    TIssuedRowReader headerReader(db, headers), itemReader(db, items);
    {
        constexpr qsizetype kReadBatch = 100;
        std::map<QString, QVariantList> numbers;  // of each series, each once
        std::set<TKey> asked;
        for (const TIssuedKey& key : sources)
            if (asked.insert({key.Rada, key.Cislo}).second)
                numbers[key.Rada] << key.Cislo;
        const auto keyOf = [](const TIssuedRowBlock& block, qsizetype row) {
            return TKey{block.Value(row, kFieldDoklSRada).toString(), block.Value(row, kFieldDoklSCislo).toString()};
        };
        for (const auto& [rada, all] : numbers)
            for (qsizetype from = 0; from < all.size(); from += kReadBatch) {
                SqlBuilder where;
                where.ident(kFieldDoklSRada).raw(u" = "_s).value(rada).raw(u" and "_s).ident(kFieldDoklSCislo);
                where.raw(u" in ("_s).valueList(all.mid(from, kReadBatch)).raw(u")"_s);
                const auto headerBlock = std::make_shared<const TIssuedRowBlock>(headerReader.ReadBlock(where));
                for (qsizetype row = 0; row < headerBlock->Rows(); ++row) {
                    TSource& source = byKey[keyOf(*headerBlock, row)];
                    source.Headers = headerBlock;
                    source.HeaderRow = row;
                }
                const auto itemBlock = std::make_shared<const TIssuedRowBlock>(
                    itemReader.ReadBlock(where, {kFieldDoklSRada, kFieldDoklSCislo, u"Klic"_s}));
                // The items come in the order of their documents: a document
                // is looked up once for its run of items.
                const int radaAt = itemBlock->IndexOf(kFieldDoklSRada);
                const int cisloAt = itemBlock->IndexOf(kFieldDoklSCislo);
                TKey current;
                auto found = byKey.end();
                for (qsizetype row = 0; row < itemBlock->Rows(); ++row) {
                    const QVariant& itemRada = itemBlock->At(row, radaAt);
                    const QVariant& itemCislo = itemBlock->At(row, cisloAt);
                    if (row == 0 || itemRada.toString() != current.first || itemCislo.toString() != current.second) {
                        current = {itemRada.toString(), itemCislo.toString()};
                        found = byKey.find(current);
                    }
                    if (found != byKey.end()) {
                        found->second.Items = itemBlock;
                        found->second.ItemRows.push_back(row);
                    }
                }
                SqlBuilder q;
                q.raw(u"select "_s)
                    .identList({kFieldDoklSRada, kFieldDoklSCislo, u"DatumPoslUhrady"_s})
                    .raw(u" from "_s);
                q.ident(pz).where(where);
                db::Statement st = db.prepare(q);
                while (st.next())
                    if (const auto it = byKey.find({st.text(0), st.text(1)}); it != byKey.end() && !st.isNull(2))
                        it->second.DatumPoslUhrady = st.date(2);
            }
        for (const TIssuedKey& key : sources) {
            if (const auto it = byKey.find({key.Rada, key.Cislo}); it != byKey.end()) {
                read.push_back(&it->second);
                continue;
            }
            if (const auto it = byAskedKey.find({key.Rada, key.Cislo}); it != byAskedKey.end()) {
                read.push_back(&it->second);
                continue;
            }
            const SqlBuilder where = SqlBuilder::equals({kFieldDoklSRada, kFieldDoklSCislo}, {key.Rada, key.Cislo});
            auto headerBlock = std::make_shared<const TIssuedRowBlock>(headerReader.ReadBlock(where));
            if (headerBlock->Rows() == 0)
                continue;
            TSource& source = byAskedKey[{key.Rada, key.Cislo}];
            source.Headers = std::move(headerBlock);
            source.Items = std::make_shared<const TIssuedRowBlock>(itemReader.ReadBlock(where, {u"Klic"_s}));
            for (qsizetype row = 0; row < source.Items->Rows(); ++row)
                source.ItemRows.push_back(row);
            SqlBuilder q;
            q.raw(u"select "_s).ident(u"DatumPoslUhrady"_s).raw(u" from "_s).ident(pz).where(where);
            db::Statement st = db.prepare(q);
            if (st.next() && !st.isNull(0))
                source.DatumPoslUhrady = st.date(0);
            read.push_back(&source);
        }
    }
    if (targetType.isEmpty() && !read.empty())
        targetType = TargetType(read.front()->Header(u"TypDokladu"_s).toString());

    // The credit account of each kind, read once per kind.
    std::map<QString, QString> kindAccounts;
    const auto kindAccount = [&db, &ledger, &kindAccounts](const QString& druh) {
        const auto known = kindAccounts.find(druh);
        if (known != kindAccounts.end())
            return known->second;
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"UcetD"_s).raw(u" from "_s).ident(db.requireTable(ledger.taDruhy.TableName()));
        q.where(SqlBuilder::equals({u"Druh"_s}, {druh}));
        return kindAccounts.emplace(druh, db.scalar(q).toString()).first->second;
    };

    // The highest number of the target series, read when the first document
    // is numbered and after a number another station took; counted on from
    // the last number given otherwise.
    QString highest;
    bool highestKnown = false;
    // The rows of every document go through statements prepared once for
    // the run.
    TIssuedRowWriter headerWriter(db, headers), itemWriter(db, items), settleWriter(db, items);
    TGeneratedPZWriter pzWriter(m_s, db);
    // (The values given here only make the statements' parameters; each
    // use binds its own.)
    const SqlBuilder anyKey = SqlBuilder::equals({kFieldDoklSRada, kFieldDoklSCislo}, {target, target});
    db::Statement linkHeader = db.prepare(SqlBuilder::update(headers, {u"SouvisejiciDoklad"_s}, {target}, anyKey));
    db::Statement linkPZ = db.prepare(SqlBuilder::update(pz, {u"SouvisejiciDoklad"_s}, {target}, anyKey));
    const auto link = [](db::Statement& st, const QString& designation, const QString& rada, const QString& cislo) {
        st.reset();
        st.bind(1, designation);
        st.bind(2, rada);
        st.bind(3, cislo);
        st.exec();
    };
    const int count = int(read.size());

    // One document: its header numbered with the retry, its receivable, the
    // source's link, its items and the settlement item. Careful: under a
    // savepoint of the caller's, the header's insert under one of its own,
    // so that a refused number is retried in the same unit on any engine.
    // Otherwise a refused number is retried in place only where the refusal
    // undid just that statement (the database file); on a server it spoils
    // the unit, and the failure goes to the caller.
    const auto makeDocument = [&](int index, bool careful) {
        const TSource& source = *read.at(size_t(index));
        const QString sourceType = source.Header(u"TypDokladu"_s).toString().trimmed();
        const QString sourceRada = source.Header(kFieldDoklSRada).toString().trimmed();
        const QString sourceCislo = source.Header(kFieldDoklSCislo).toString().trimmed();
        const bool advance = sourceType == u"P"_s || sourceType == u"Z"_s;
        const bool invoice = sourceType == u"F"_s;
        QString cislo;
        const QDate taxDate = !invoice && source.DatumPoslUhrady.isValid() ? source.DatumPoslUhrady : today;

        // The source's header and items changed for their writes, without
        // copies of their values.
        TIssuedEditedRow h(*source.Headers, source.HeaderRow);
        const auto setDesignation = [&](const QString& number) {
            cislo = number;
            h.Set(kFieldDoklSRada, target);
            h.Set(kFieldDoklSCislo, number);
            h.Set(u"DokladS"_s, target + number);
            h.Set(u"VarSym"_s, VarSymOfGeneratedNumber(number));
            h.Set(u"ParZnak"_s, target + number);
        };
        h.Set(u"KdyVyhotUD"_s, today);
        h.Set(u"KdyUskutUP"_s, taxDate);
        h.Set(u"DatumDPH"_s, taxDate);
        h.Set(u"SouvisejiciDoklad"_s, sourceRada + sourceCislo);
        h.Set(u"ZpusobUctovani"_s, u"P"_s);
        h.Set(u"Uctovano"_s, u"N"_s);
        h.Set(u"ZpracovatDPH"_s, true);
        h.Set(u"DatumSpl"_s, today.addDays(dueDays));
        h.Set(u"TypDokladu"_s, targetType);
        h.Set(u"Ukonceno"_s, false);
        h.Set(u"DokladSkladu"_s, QString());
        const QDateTime stamp = QDateTime::currentDateTime();
        h.Set(u"Zmeneno"_s, stamp);
        if (data::CurrentUser)
            h.Set(u"UID"_s, data::CurrentUser->ID());
        if (doubleEntry) {
            h.Set(u"UcetMD"_s, seriesAccount);
            h.Set(u"UcetDal"_s, kindAccount(h.Text(u"Druh"_s)));
        }
        if (advance) {
            h.Set(u"Zalohy"_s, source.Header(u"Celkem"_s).toDouble());
            h.Set(u"ZalohyVlastni"_s, source.Header(u"CelkemVlastni"_s).toDouble());
        } else if (invoice) {
            for (const QString& name :
                 {u"Celkem"_s, u"CelkemVlastni"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s,
                  u"ZakladDPHzJ"_s, u"DPHzJ"_s, u"ZakladDPHsJ"_s, u"DPHsJ"_s, u"BezDaneJ"_s})
                if (!h.Value(name).isNull())
                    h.Set(name, -h.Number(name));
        }
        h.Set(u"PocetPolozek"_s, int(source.ItemRows.size()) + (advance ? 1 : 0));

        // The number after the highest of the series now; a number
        // another station took meanwhile is followed by the next one.
        for (int attempt = 0;; ++attempt) {
            if (!highestKnown) {
                highest = ledger.HighestDocumentNumber(m_s.taVydaneFaktH, kFieldDoklSRada, kFieldDoklSCislo, target);
                highestKnown = true;
            }
            setDesignation(highest.isEmpty() ? u"0001"_s : IncAlphaNum(highest));
            if (NumberHook())
                NumberHook()(target, cislo);
            std::optional<db::Savepoint> part;
            if (careful)
                part.emplace(db);
            try {
                headerWriter.Insert(h);
                if (part)
                    part->release();
                break;
            } catch (const db::EngineError& e) {
                if (!e.isKeyViolation() || attempt >= 9 || (!part && db.isServer()))
                    throw;
                if (part)
                    part->rollback();
                highestKnown = false;
            }
        }
        pzWriter.Insert(h, stamp);

        // The source names its new document.
        link(linkHeader, target + cislo, sourceRada, sourceCislo);
        link(linkPZ, target + cislo, sourceRada, sourceCislo);

        int lastKlic = 0;
        std::optional<TIssuedEditedRow> item;
        if (!source.ItemRows.empty()) {
            // The places of the fields every item changes, found once per document.
            const TIssuedRowBlock& block = *source.Items;
            const int radaAt = block.IndexOf(kFieldDoklSRada), cisloAt = block.IndexOf(kFieldDoklSCislo);
            const int negatedAt[] = {block.IndexOf(u"Mnozstvi"_s), block.IndexOf(u"ZakladDPH"_s),
                                     block.IndexOf(u"CelkemDPH"_s)};
            const int proformaAt = block.IndexOf(u"ZalohaProforma"_s), klicAt = block.IndexOf(u"Klic"_s);
            const int ucetMDAt = block.IndexOf(u"UcetMD"_s), ucetDalAt = block.IndexOf(u"UcetDal"_s);
            const QVariant designationRada = target, designationCislo = cislo, notProforma = false;
            const QVariant ucetMD = h.Value(u"UcetMD"_s), ucetDal = h.Value(u"UcetDal"_s);
            for (const qsizetype row : source.ItemRows) {
                if (item)
                    item->MoveTo(row);
                else
                    item.emplace(block, row);
                item->SetAt(radaAt, designationRada);
                item->SetAt(cisloAt, designationCislo);
                if (invoice)
                    for (const int at : negatedAt)
                        if (!item->At(at).isNull())
                            item->SetAt(at, -item->At(at).toDouble());
                item->SetAt(proformaAt, notProforma);
                if (doubleEntry) {
                    item->SetAt(ucetMDAt, ucetMD);
                    item->SetAt(ucetDalAt, ucetDal);
                }
                lastKlic = std::max(lastKlic, item->At(klicAt).toInt());
                itemWriter.Insert(*item);
            }
        }
        if (advance) {
            TIssuedRow settle;
            const QString text = sourceType == u"P"_s ? u"Zaplacená záloha (proforma faktura %1)"_s
                                                      : u"Zaplacená záloha (zál. faktura %1)"_s;
            const bool foreign = h.Text(u"Mena"_s) != firmaMena && !h.Text(u"Mena"_s).isEmpty();
            settle.Names = {kFieldDoklSRada,    kFieldDoklSCislo,
                            u"Klic"_s,          u"KlicPol"_s,
                            u"Text"_s,          u"Mnozstvi"_s,
                            u"ZaklJednVJedn"_s, u"ProcSlevy"_s,
                            u"Zaloha"_s,        foreign ? u"JednCenaC"_s : u"JednCena"_s};
            settle.Values = {target, cislo, lastKlic + 1, lastKlic + 1, text.arg(sourceCislo),
                             1.0,    1.0,   0.0,          true,         source.Header(u"Celkem"_s).toDouble()};
            if (doubleEntry) {
                settle.Names << u"UcetMD"_s << u"UcetDal"_s;
                settle.Values << h.Value(u"UcetMD"_s) << h.Value(u"UcetDal"_s);
            }
            settleWriter.Insert(settle);
        }
        if (GenerateHook())
            GenerateHook()(index);
        return cislo;
    };

    // The documents commit in chunks, the series' next number advanced in
    // the chunk's unit after its last document. A chunk first goes without
    // savepoints (a savepoint per document costs more than its rows); when a
    // document fails, the chunk is undone and its documents so far are made
    // again one by one, each under a savepoint of its own, so that the
    // failing one leaves nothing and the others stay; the rest of that chunk
    // goes the same way. Called inside a caller's unit, every document has
    // its savepoint from the start (undoing a chunk would spoil that unit).
    const bool nested = db.transactionDepth() > 0;
    std::optional<db::Transaction> chunk;
    std::vector<TIssuedKey> chunkCreated;
    int inChunk = 0, chunkStart = 0;
    bool careful = nested;
    const auto carefully = [&](int index) {
        try {
            db::Savepoint document(db);
            const QString cislo = makeDocument(index, true);
            document.release();
            highest = cislo;
            chunkCreated.push_back({target, cislo});
        } catch (const std::exception& e) {
            result.Errors << u"Chyba při generování faktur: "_s + ErrorText(e);
            highestKnown = false;
        }
    };
    const auto endChunk = [&] {
        if (!chunk)
            return;
        try {
            if (!chunkCreated.empty()) {
                if (const dataset::TRefusal refused =
                        ledger.AdvanceNextDocumentNumber(target, chunkCreated.back().Cislo))
                    throw std::runtime_error(refused.Message().toStdString());
            }
            chunk->commit();
            result.Created.insert(result.Created.end(), chunkCreated.begin(), chunkCreated.end());
        } catch (const std::exception& e) {
            result.Errors << u"Chyba při generování faktur: "_s + ErrorText(e);
            highestKnown = false;
        }
        chunk.reset();
        chunkCreated.clear();
        inChunk = 0;
    };
    for (int index = 0; index < count; ++index) {
        if (progress.Stopped && progress.Stopped()) {
            result.Stopped = true;
            break;
        }
        if (!chunk) {
            chunk.emplace(db.begin());
            chunkStart = index;
            careful = nested;
        }
        if (careful) {
            carefully(index);
        } else {
            try {
                const QString cislo = makeDocument(index, false);
                highest = cislo;
                chunkCreated.push_back({target, cislo});
            } catch (const std::exception&) {
                chunkCreated.clear();
                highestKnown = false;
                try {
                    chunk->rollback();
                } catch (const std::exception&) {
                    // The unit is gone either way; the documents are made again in a new one.
                }
                chunk.reset();
                chunk.emplace(db.begin());
                careful = true;
                for (int again = chunkStart; again <= index; ++again)
                    carefully(again);
            }
        }
        if (++inChunk >= GenerateChunk)
            endChunk();
        if (progress.Step)
            progress.Step(index + 1, count, u"Vytváření dokladů"_s);
    }
    endChunk();
    for (TFTable* t : {&m_s.taVydaneFaktH, &m_s.taVydaneFaktP})
        if (t->Active() && t->State() == dataset::TDataSetState::dsBrowse)
            t->Refresh();
    if (ledger.taDoklRady.Active() && ledger.taDoklRady.State() == dataset::TDataSetState::dsBrowse)
        ledger.taDoklRady.Refresh();
    if (!result.Errors.isEmpty())
        MsgBoxError(kCaption, result.Errors.join(u'\n'));
    return result;
}

// ---- unsettled advances ---------------------------------------------------------------------

std::vector<TIssuedKey> TSIssuedDocs::UnsettledAdvances()
{
    db::Database& db = m_s.SharedDatabase();
    const QString headers = db.requireTable(m_s.taVydaneFaktH.TableName());
    const QString pz = db.requireTable(u"CPZ.DB"_s);
    const auto col = [](const QString& alias, const QString& field) {
        SqlBuilder b;
        b.raw(alias + u"."_s).ident(field);
        return b;
    };
    // The advance with its receivable and the document it names, and the
    // invoices that name it: one statement over the headers.
    SqlBuilder q;
    q.raw(u"select "_s).append(col(u"h"_s, kFieldDoklSRada)).raw(u", "_s).append(col(u"h"_s, kFieldDoklSCislo));
    q.raw(u" from "_s).ident(headers).raw(u" h left join "_s).ident(pz).raw(u" pz on "_s);
    q.append(col(u"pz"_s, kFieldDoklSRada)).raw(u" = "_s).append(col(u"h"_s, kFieldDoklSRada)).raw(u" and "_s);
    q.append(col(u"pz"_s, kFieldDoklSCislo)).raw(u" = "_s).append(col(u"h"_s, kFieldDoklSCislo));
    q.raw(u" left join "_s).ident(headers).raw(u" r on "_s).append(col(u"r"_s, u"DokladS"_s)).raw(u" = "_s);
    q.append(col(u"h"_s, u"SouvisejiciDoklad"_s));
    q.raw(u" where "_s).append(col(u"h"_s, u"TypDokladu"_s)).raw(u" = "_s).value(u"Z"_s);
    q.raw(u" and abs(coalesce("_s).append(col(u"pz"_s, u"Uhrazeno"_s)).raw(u", 0)) >= "_s).value(0.005);
    // Named a final invoice as its related document.
    q.raw(u" and not (coalesce("_s).append(col(u"h"_s, u"SouvisejiciDoklad"_s)).raw(u", "_s).raw(u"''"_s);
    q.raw(u") <> "_s).raw(u"''"_s).raw(u" and coalesce("_s).append(col(u"r"_s, u"TypDokladu"_s));
    q.raw(u", "_s).raw(u"''"_s).raw(u") = "_s).value(u"F"_s).raw(u")"_s);
    // Named by a final invoice.
    q.raw(u" and not (coalesce("_s).append(col(u"h"_s, u"SouvisejiciDoklad"_s)).raw(u", "_s).raw(u"''"_s);
    q.raw(u") = "_s).raw(u"''"_s).raw(u" and exists (select 1 from "_s).ident(headers).raw(u" f where "_s);
    q.append(col(u"f"_s, u"TypDokladu"_s)).raw(u" = "_s).value(u"F"_s).raw(u" and "_s);
    q.append(col(u"f"_s, u"SouvisejiciDoklad"_s)).raw(u" = "_s).append(col(u"h"_s, u"DokladS"_s)).raw(u"))"_s);
    q.raw(u" order by "_s).append(col(u"h"_s, kFieldDoklSRada)).raw(u", "_s).append(col(u"h"_s, kFieldDoklSCislo));
    std::vector<TIssuedKey> found;
    db::Statement st = db.prepare(q);
    while (st.next())
        found.push_back({st.text(0), st.text(1)});
    return found;
}

bool TSIssuedDocs::FindUnsettledAdvances(std::vector<TIssuedKey>& found)
{
    found.clear();
    if (MsgBoxQuestion(kCaption,
                       u"Vyhledat uhrazené zálohové faktury, na které nebyly dosud vystaveny konečné "
                       u"faktury? Vyhledání může chvíli trvat."_s) != IDYES)
        return false;
    found = UnsettledAdvances();
    MsgBoxInfo(kCaption,
               u"Dokončeno hledání zaplacených zálohových faktur bez konečných faktur. Nalezeno a označeno "
               u"záznamů %1. Po označených záznamech se můžete pohybovat Alt+šipka nahoru a dolů."_s.arg(found.size()));
    return true;
}

}  // namespace pelorn::invoicing
