// The warehouse part of the year-end closing: the stock at the closing date
// carried into the new period as one opening receipt, the documents, orders,
// reservations and movements up to the date removed, all in one unit of
// work that ends with the stock, the prices and the committed sums recounted.
#include "warehouse/data/DataModSSklad.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "warehouse/data/QSklOperMovements.h"

#include <QDateTime>

#include <stdexcept>

namespace pelorn::warehouse {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

// A series is for receipts when its TypDokladu is N. A series that is not on record has no type to
// match and gives false.
bool TdmSSklad::IsReceiptSeries(const QString& rada)
{
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s)
        .ident(u"TypDokladu"_s)
        .raw(u" from "_s)
        .ident(database.requireTable(m_ledger.taDoklRady.TableName()));
    q.where(SqlBuilder::equals({u"Rada"_s}, {rada}));
    return database.scalar(q).toString() == u"N"_s;
}

// Both conditions are needed: the type must exist and carry the PocStav flag. The order matters,
// since values is filled by the lookup.
bool TdmSSklad::IsOpeningMovementType(const QString& typPohybu)
{
    TSRecord values;
    return GetTypPohybuInfo(typPohybu, values) && values.Bool(u"PocStav"_s);
}

// Returns which input is at fault, so that the caller can tell the two apart, and puts the reason
// into errorText. The series is checked before the movement type and only the first fault is
// reported. On None errorText is empty.
TdmSSklad::TYearEndInput TdmSSklad::CheckYearEndInputs(const QString& rada, const QString& typPohybu,
                                                       QString& errorText)
{
    errorText.clear();
    if (rada.trimmed().isEmpty()) {
        errorText = u"Není zadána řada příjemek počátečního stavu. Vyberte řadu skladových příjemek."_s;
        return TYearEndInput::Rada;
    }
    if (!IsReceiptSeries(rada)) {
        errorText = u"Dokladová řada %1 není řadou skladových příjemek. Vyberte řadu příjemek."_s.arg(rada);
        return TYearEndInput::Rada;
    }
    if (typPohybu.trimmed().isEmpty()) {
        errorText = u"Není zadán typ pohybu počátečního stavu. Vyberte pohyb počátečního stavu."_s;
        return TYearEndInput::TypPohybu;
    }
    if (!IsOpeningMovementType(typPohybu)) {
        errorText = u"Typ pohybu %1 není pohybem počátečního stavu. Vyberte pohyb počátečního stavu."_s.arg(typPohybu);
        return TYearEndInput::TypPohybu;
    }
    return TYearEndInput::None;
}

// Removes documents, orders and reservations up to and including datum, without a transaction of
// its own: the caller supplies one. Stock and reservation sums are not adjusted here;
// CloseWarehouseYear recounts them afterwards.
void TdmSSklad::DeleteSklDocumentsToDate(const QDate& datum)
{
    db::Database& database = SharedDb();
    const QString operH = database.requireTable(taSklOperH.TableName());
    const QString operP = database.requireTable(taSklOperP.TableName());
    const QString objH = database.requireTable(taObjH.TableName());
    const QString objP = database.requireTable(taObjP.TableName());
    const QString rezerv = database.requireTable(taCenikR.TableName());
    const auto upTo = [&](const QString& table, const QString& field) {
        SqlBuilder q;
        q.raw(u"delete from "_s).ident(table).raw(u" where "_s).ident(field).raw(u" <= "_s).value(datum);
        database.exec(q);
    };
    upTo(operH, u"KdyUskutUP"_s);
    upTo(objH, u"Datum"_s);
    // The blocking rows of issued invoices stay: the invoices stay open.
    {
        SqlBuilder q;
        q.raw(u"delete from "_s).ident(rezerv).raw(u" where "_s).ident(u"DatumRezervace"_s).raw(u" <= "_s).value(datum);
        // In SQL a null compared with VF is neither true nor false, so without coalesce a
        // reservation with no Agenda would stay. As it is, such a row is removed with the rest.
        q.raw(u" and coalesce("_s).ident(u"Agenda"_s).raw(u", '') <> "_s).value(u"VF"_s);
        database.exec(q);
    }
    const auto orphans = [&](const QString& lines, const QString& headers) {
        SqlBuilder q;
        q.raw(u"delete from "_s).ident(lines).raw(u" where not exists (select 1 from "_s).ident(headers);
        q.raw(u" h where h."_s).ident(u"DoklSRada"_s).raw(u" = "_s).ident(lines).raw(u"."_s).ident(u"DoklSRada"_s);
        q.raw(u" and h."_s).ident(u"DoklSCislo"_s).raw(u" = "_s).ident(lines).raw(u"."_s).ident(u"DoklSCislo"_s);
        q.raw(u")"_s);
        database.exec(q);
    };
    // Lines are found by the absence of their header, so the headers must be deleted first. In the
    // other order the lines of the documents being removed would still have a header and stay
    // behind. Lines that had no header before the closing go too.
    orphans(operP, operH);
    orphans(objP, objH);
}

// Removes movements up to and including datum. The quantities on the price-list cards are
// untouched here and no longer agree with the movements until RecountCenikStockFromPohyby has run.
void TdmSSklad::DeleteMovementsToDate(const QDate& datum)
{
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"delete from "_s).ident(database.requireTable(taPohyby.TableName())).raw(u" where "_s).ident(u"Datum"_s);
    q.raw(u" <= "_s).value(datum);
    database.exec(q);
}

// Writes a receipt of the stock in skontrTable: the header, one line for each stock row, the
// header totals and at last the movements. It reads the stock from work but writes to the shared
// database. After a false result some of this may already be written, so it has to run inside a
// transaction that the caller abandons.
bool TdmSSklad::CreateOpeningStockOperation(db::Database& work, const QString& skontrTable, const QString& rada,
                                            const QString& typPohybu, const QDate& datum, QString& designation,
                                            QString& errorText)
{
    designation.clear();
    errorText.clear();
    // Held at function level, so the mode covers the header, the lines and the movements alike.
    TSwitchGuard opening(OpeningStockMode, true);
    db::Database& database = SharedDb();
    const QString headers = database.requireTable(taSklOperH.TableName());
    const QString lines = database.requireTable(taSklOperP.TableName());

    // Read before the header is created, so an unknown type is refused while nothing has been
    // written.
    TSRecord typ;
    if (!GetTypPohybuInfo(typPohybu, typ)) {
        errorText = u"Typ pohybu %1 neexistuje."_s.arg(typPohybu);
        return false;
    }
    QString metoda;
    GetSklParMetodaSkladu(metoda);
    const bool accounts = IsPU() && metoda == u"A"_s;

    TSSklOperHeader header;
    header.Rada = rada;
    header.Datum = datum;
    header.Text = u"Počáteční stav k: "_s + datum.toString(u"dd.MM.yyyy"_s);
    if (!CreateSklOperHeader(header, designation, errorText))
        return false;
    QString hRada, hCislo;
    // The lines are keyed by series and number in two columns, while the header's creation returns
    // them as one designation.
    m_ledger.SplitDocumentNumber(designation, hRada, hCislo);

    const QStringList fields = {
        u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s,       u"KlicSkladP"_s,    u"Sklad"_s,       u"PolozkaSkladu"_s,
        u"Text"_s,      u"Jednotka"_s,   u"Mnozstvi"_s,   u"ZaklJednVJedn"_s, u"JednCena"_s,    u"AditMnozstvi"_s,
        u"Celkem"_s,    u"Odepisovat"_s, u"TypPolozky"_s, u"Pohyb"_s,         u"NazevPohybu"_s, u"Prijem"_s,
        u"PocStav"_s,   u"Prevod"_s,     u"Inventura"_s,  u"UcetMD"_s,        u"UcetDal"_s,     u"Stornovano"_s,
        u"Uctovano"_s,  u"UID"_s,        u"Zmeneno"_s};
    // Only the statement's text is wanted, so nulls stand in for the 27 values. The list queued
    // for each line must follow the order of fields exactly.
    const QString insert = SqlBuilder::insert(lines, fields, QVariantList(fields.size())).sql();
    const QVariant uid = data::CurrentUser ? QVariant(data::CurrentUser->ID()) : QVariant();
    struct TStock {
        QString Sklad, PolozkaSkladu, Nazev, Jednotka, Ucet, TypPolozky;
        double Mnozstvi = 0.0, Cena = 0.0;
    };
    // The stock is read whole before any line is written, because the size of the key block
    // depends on the number of rows.
    std::vector<TStock> stock;
    {
        SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s, u"SkladovaCena"_s, u"Mnozstvi"_s, u"Jednotka"_s,
                        u"Ucet"_s, u"TypPolozky"_s});
        q.raw(u" from "_s).ident(skontrTable);
        q.append(SqlBuilder::orderBy({u"Sklad"_s, u"PolozkaSkladu"_s}, {false, false}));
        db::Statement st = work.prepare(q);
        // The columns are picked by number, and not in the order of TStock: quantity is column 4
        // and price column 3. A change of the select list has to be carried over here.
        while (st.next())
            stock.push_back(
                {st.text(0), st.text(1), st.text(2), st.text(5), st.text(6), st.text(7), st.real(4), st.real(3)});
    }
    // With no stock the receipt is still created, with a header and no lines, and no keys are
    // drawn.
    if (!stock.empty()) {
        if (!data::dmLsys)
            throw std::logic_error("TdmS: no key generators");
        // The two keys of every line in one block, each line's pair
        // following the one before as one key after the other would.
        const int first = data::dmLsys->KeyGenBlock(taSklOperP.TableName(), int(stock.size()) * 2);
        const QDateTime zmeneno = QDateTime::currentDateTime();
        for (std::size_t i = 0; i < stock.size(); ++i) {
            const TStock& s = stock[i];
            // Klic takes the first key of the pair and KlicSkladP the second. With first = 101,
            // the lines get 101 and 102, then 103 and 104, then 105 and 106.
            const int klic = first + int(i) * 2;
            database.queue(insert, {hRada,
                                    hCislo,
                                    klic,
                                    klic + 1,
                                    s.Sklad,
                                    s.PolozkaSkladu,
                                    s.Nazev,
                                    s.Jednotka,
                                    s.Mnozstvi,
                                    1.0,
                                    s.Cena,
                                    s.Mnozstvi,
                                    data::PohybLineTotal(s.Cena, s.Mnozstvi),
                                    true,
                                    s.TypPolozky,
                                    typPohybu,
                                    typ.Text(u"Nazev"_s),
                                    typ.Bool(u"Prijem"_s),
                                    typ.Bool(u"PocStav"_s),
                                    false,
                                    false,
                                    accounts ? QVariant(s.Ucet) : QVariant(),
                                    accounts ? QVariant(typ.Text(u"Ucet"_s)) : QVariant(),
                                    false,
                                    false,
                                    uid,
                                    zmeneno});
        }
    }
    double total = 0.0;
    int count = 0;
    // The totals are summed from the stored lines, so the header agrees with what the database
    // holds.
    if (!SumSklOperPolozky(hRada, hCislo, total, count)) {
        errorText = u"Nepodařilo se provést nápočet do hlavičky příjemky. Spusťte údržby dat."_s;
        return false;
    }
    const SqlBuilder key = SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {hRada, hCislo});
    database.exec(SqlBuilder::update(headers, {u"CelkemVlastni"_s, u"PocetPolozek"_s, u"Uctovano"_s},
                                     {total, count, u"N"_s}, key));

    // The movements of the receipt; the stock follows from them at the end.
    TSklOperHeaderValues h;
    {
        SqlBuilder q;
        // The header is read back from the table, so the movements are built from the stored
        // values, including the totals just written, and not from the few fields set in header
        // above.
        q.raw(u"select * from "_s).ident(headers).where(key);
        db::Statement st = database.prepare(q);
        if (!st.next()) {
            errorText = u"Požadovaný záznam nelze aktualizovat. Záznam neexistuje."_s;
            return false;
        }
        h = TSklOperHeaderValues::Read([&st](const QString& n) { return st.value(st.columnIndex(n)); });
    }
    h.Agenda = u"SO"_s;
    // The movements' keys are counted on from the first and their rows
    // queued by one statement; the stock follows from them at the end.
    TPohybBulk pohyby(*this);
    // The bulk object must exist before the loop and be finished after it. An unknown movement
    // type leaves early without Finish, and the caller then gives up the whole closing.
    for (const TSklOperLineValues& line : ReadSklOperLines(hRada, hCislo))
        if (!AppendSklOperLinePohyby(h, line)) {
            errorText = u"Typ pohybu %1 neexistuje."_s.arg(line.Pohyb);
            return false;
        }
    pohyby.Finish();
    return true;
}

// Runs the whole closing and returns false with a text in errorText when any step refuses. The
// inputs are checked before the stock is computed or a transaction begun.
bool TdmSSklad::CloseWarehouseYear(db::Database& work, const QDate& datum, const QString& rada,
                                   const QString& typPohybu, QString& errorText)
{
    if (CheckYearEndInputs(rada, typPohybu, errorText) != TYearEndInput::None)
        return false;
    db::Database& database = SharedDb();
    try {
        // The stock at the date first, in the work database of this instance.
        QString skontr;
        // Must come before the deletes, since the stock at the date is found from data they
        // remove. It puts the name of the result table into skontr.
        CheckStockToDate(work, skontr, datum);
        auto tx = database.begin();
        // The opening receipt exists before anything is deleted; the whole
        // closing commits together or not at all.
        QString designation;
        // The receipt is dated the day after datum, so the deletes up to datum leave it and its
        // movements in place. Closing at 31 December gives a receipt of 1 January. A return here
        // or below leaves tx uncommitted.
        if (!CreateOpeningStockOperation(work, skontr, rada, typPohybu, datum.addDays(1), designation, errorText))
            return false;
        DeleteSklDocumentsToDate(datum);
        DeleteMovementsToDate(datum);
        // Has to follow the deletes: only the opening movements and those after datum are left to
        // count.
        RecountCenikStockFromPohyby();
        // The keys are collected first, so the query is finished before the cards it reads from
        // are recalculated.
        std::vector<std::pair<QString, QString>> items;
        {
            SqlBuilder q;
            q.raw(u"select "_s).identList({u"Sklad"_s, u"PolozkaSkladu"_s}).raw(u" from "_s);
            q.ident(database.requireTable(taCenik.TableName()));
            q.append(SqlBuilder::orderBy({u"Sklad"_s, u"PolozkaSkladu"_s}, {false, false}));
            db::Statement st = database.prepare(q);
            while (st.next())
                items.emplace_back(st.text(0), st.text(1));
        }
        QStringList failed;
        // One failed item gives up the whole closing. The failures are listed in errorText, one on
        // each line.
        if (!RecalcCenikItems(items, &failed)) {
            errorText = failed.join(u'\n');
            return false;
        }
        // Reservations were removed above, so the sums kept on the cards have to be counted anew
        // before the commit.
        RecountCenikReservationSums();
        tx.commit();
    } catch (const db::EngineError& e) {
        errorText = e.message();
        return false;
    } catch (const std::exception& e) {
        errorText = QString::fromUtf8(e.what());
        return false;
    }
    // Reached only after the commit, so the open tables reread the closed state.
    RefreshYearEndTables();
    return true;
}

// Also serves as the Refresh callback of the year-end module. A table that is closed or being
// edited is passed over and keeps showing its former rows until it is next reread.
void TdmSSklad::RefreshYearEndTables()
{
    for (TFTable* table : {&taCenik, &taPohyby, &taCenikR, &taSklOperH, &taSklOperP, &taObjH, &taObjP})
        if (table->Active() && table->State() == dataset::TDataSetState::dsBrowse)
            table->Refresh();
}

}  // namespace pelorn::warehouse
