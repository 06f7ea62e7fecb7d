// The display companions of the document tables: the names and labels a
// window shows beside the codes of a record (partner, kind, column,
// centres, posting mode, VAT type and rates, rate captions). They are
// calculated fields filled on every calculation of a row; the registers
// are read by their keys whatever a register window shows of them, and a
// code not found gives an empty text.
#include "documents/data/DataModC.h"
#include "documents/data/QCJournalAmounts.h"

#include "data/DataModUtils.h"
#include "data/QGRegisters.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace pelorn::documents {

using dataset::TDataSet;
using dataset::TField;
using dataset::TFieldType;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Adds calculated companion fields to a document table and fills them for the current row.
// AddDisplayFields creates the requested ones from kDisplayDefs. CalcDisplayFields then fills the
// ones it knows how to work out, first those that follow from the row alone, then, when registers
// are asked for and a company is open, those looked up by a code. The lookups share
// m_displayNames, which saves repeated queries while a record is edited under an unchanged code.
// FillFieldCodeList stands apart: it builds the pick list of a coded field from the same kind of
// codes and texts.
struct TDisplayDef {
    const char* Name;
    TFieldType Type;
    int Size;
};

// Every display companion with its type and width; a table carries the
// ones its window shows.
constexpr std::array kDisplayDefs{
    TDisplayDef{"CaFirmaNazev", TFieldType::ftString, 50},
    TDisplayDef{"CaFirmaJmeno", TFieldType::ftString, 30},
    TDisplayDef{"CaFirmaMisto", TFieldType::ftString, 30},
    TDisplayDef{"CaFirmaICO", TFieldType::ftString, 8},
    TDisplayDef{"CaFirmaDIC", TFieldType::ftString, 14},
    TDisplayDef{"CaNazevDruhu", TFieldType::ftString, 30},
    TDisplayDef{"CaNazevAgendy", TFieldType::ftString, 22},
    TDisplayDef{"CaNazevSloupce", TFieldType::ftString, 30},
    TDisplayDef{"CaStrediskoNazev", TFieldType::ftString, 30},
    TDisplayDef{"CaVykonNazev", TFieldType::ftString, 30},
    TDisplayDef{"CaZakazkaNazev", TFieldType::ftString, 30},
    TDisplayDef{"CaZpusUctNazev", TFieldType::ftString, 30},
    TDisplayDef{"CaUctovanoNazev", TFieldType::ftString, 8},
    TDisplayDef{"CaNazevTypuDPH", TFieldType::ftString, 22},
    TDisplayDef{"CaOznDPHz", TFieldType::ftString, 6},
    TDisplayDef{"CaOznDPHs", TFieldType::ftString, 6},
    TDisplayDef{"CaOznDPH0", TFieldType::ftString, 6},
    TDisplayDef{"CaCelkemV", TFieldType::ftFloat, 0},
    TDisplayDef{"CaDatumUskutDPH", TFieldType::ftDate, 0},
    TDisplayDef{"CaKurzTxt", TFieldType::ftString, 10},
    TDisplayDef{"CaKurzMnTxt", TFieldType::ftString, 8},
    TDisplayDef{"CaSmerPlatbyNazev", TFieldType::ftString, 12},
    TDisplayDef{"CaVyrovnanoVlastni", TFieldType::ftFloat, 0},
    TDisplayDef{"CaKUhradeVlastni", TFieldType::ftFloat, 0},
    TDisplayDef{"CaNazevTypuDokladu", TFieldType::ftString, 30},
    TDisplayDef{"CaNazevTypuPZ", TFieldType::ftString, 50},
};

// The name of a code in a register of the company (its Nazev), empty for
// an empty code or one not found.
QString RegisterName(db::Database& database, const QString& table, const QString& keyField, const QString& key)
{
    // Leaves before any SQL is built, so a row without the code costs no query.
    if (key.isEmpty())
        return {};
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Nazev"_s).raw(u" from "_s).ident(database.requireTable(table)).raw(u" where "_s);
    q.append(SqlBuilder::equals({keyField}, {key}));
    db::Statement st = database.prepare(q);
    return st.next() ? st.text(0) : QString();
}

// Tables carry different sets of companions, so a field the dataset lacks is passed over here and
// the callers need no test of their own.
void SetIfPresent(TDataSet& ds, const QString& name, const QVariant& value)
{
    if (TField* f = ds.FindField(name))
        f->SetValue(value);
}

}  // namespace

// Finds each requested name in kDisplayDefs without regard to case and takes its type and width
// from there. A name missing from that table adds no field and raises nothing, so a new companion
// needs its entry there first. The field gets the spelling of the request, not that of the table.
void TdmC::AddDisplayFields(TDataSet& ds, const QStringList& names)
{
    for (const QString& name : names) {
        for (const TDisplayDef& d : kDisplayDefs) {
            if (name.compare(QLatin1String(d.Name), Qt::CaseInsensitive) != 0)
                continue;
            ds.AddCalcField(name, d.Type, d.Size)->SetReadOnly(true);
            break;
        }
    }
}

// The order of the tests decides. A and R win over the posting mode, while mode S wins over N, M
// and an unknown mark: N with mode S gives "Položky", but R with mode S gives "Ručně".
QString TdmC::UctovanoText(const QString& uctovano, const QString& zpusobUctovani)
{
    if (uctovano == u"A"_s)
        return u"Ano"_s;
    if (uctovano == u"R"_s)
        return u"Ručně"_s;
    if (zpusobUctovani == u"S"_s)
        return u"Položky"_s;
    if (uctovano == u"N"_s)
        return u"Ne"_s;
    if (uctovano == u"M"_s)
        return u"Dříve"_s;
    return {};
}

void TdmC::CalcDisplayFields(TDataSet& ds, bool withRegisters)
{
    // The two readers give an empty text or 0 for a field the table does not have, which lets one
    // routine serve tables of different shapes.
    const auto text = [&ds](const QString& name) {
        const TField* f = ds.FindField(name);
        return f ? f->AsString() : QString();
    };
    const auto has = [&ds](const QString& name) { return ds.FindField(name) != nullptr; };
    const auto number = [&ds](const QString& name) {
        const TField* f = ds.FindField(name);
        return f ? f->AsFloat() : 0.0;
    };

    // What needs no register.
    if (has(u"CaOznDPHz"_s))
        SetIfPresent(ds, u"CaOznDPHz"_s, data::FormatVatPercent(number(u"ESazbaDPHz"_s)));
    if (has(u"CaOznDPHs"_s))
        SetIfPresent(ds, u"CaOznDPHs"_s, data::FormatVatPercent(number(u"ESazbaDPHs"_s)));
    SetIfPresent(ds, u"CaOznDPH0"_s, u"--"_s);
    if (has(u"CaCelkemV"_s)) {
        // The sum is kept in whole hundredths so that binary fractions do not add up: 0.10 and
        // 0.20 become 10 and 20, and 30 goes back as 0.30. The flag separates a row with all five
        // amounts empty, which shows nothing, from one whose amounts add up to zero.
        bool any = false;
        std::int64_t sum = 0;
        for (const QString& n : {u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s}) {
            const TField* f = ds.FieldByName(n);
            any = any || !f->IsNull();
            sum += Hundredths(f->AsFloat());
        }
        ds.FieldByName(u"CaCelkemV"_s)->SetValue(any ? QVariant(FromHundredths(sum)) : QVariant());
    }
    if (has(u"CaDatumUskutDPH"_s)) {
        // The row's own DatumUskutDPH comes first. DatumDPH stands in when that field is empty or
        // the table does not carry it.
        const TField* uskut = ds.FindField(u"DatumUskutDPH"_s);
        const QVariant date = uskut && !uskut->IsNull() ? uskut->Value() : ds.FieldByName(u"DatumDPH"_s)->Value();
        ds.FieldByName(u"CaDatumUskutDPH"_s)->SetValue(date);
    }
    if (has(u"CaKurzTxt"_s))
        SetIfPresent(ds, u"CaKurzTxt"_s, ledger::GetKurzLabel());
    if (has(u"CaKurzMnTxt"_s)) {
        // A missing or empty KurzMn counts as one unit of the currency.
        const TField* units = ds.FindField(u"KurzMn"_s);
        SetIfPresent(ds, u"CaKurzMnTxt"_s,
                     ledger::FormatKurzJednotka(!units || units->IsNull() ? 1.0 : units->AsFloat()));
    }
    if (has(u"CaZpusUctNazev"_s))
        SetIfPresent(ds, u"CaZpusUctNazev"_s, ledger::ZpusobUctovaniText(text(u"ZpusobUctovani"_s)));

    // Everything above is filled in either case; from here on the values come from registers and
    // need an open company.
    if (!withRegisters || !IsFirmaOpen())
        return;
    db::Database& database = SharedDb();
    const bool editing = dataset::IsEditOrInsert(ds.State());
    // The address of the dataset, in hexadecimal and closed by a separator character, starts each
    // key, so two tables with the same companion do not overwrite each other's entry. For one
    // table and field only the last code and its value are kept.
    const QString table = QString::number(quintptr(&ds), 16) + u'\x1f';
    // The value of a display field for its code: read again unless the
    // record being edited still has the code it was read for.
    const auto name = [&](const QString& field, const QString& code, const std::function<QVariant()>& read) {
        if (!has(field))
            return;
        const QString id = table + field;
        // The kept value is used only while a record is edited or inserted, when a row may be
        // calculated again and again. In other states the register is read each time, so a renamed
        // entry shows up. The comparison of codes is essential, because the entry may come from
        // another row calculated just before.
        if (editing) {
            if (const auto found = m_displayNames.constFind(id);
                found != m_displayNames.constEnd() && found->first == code) {
                SetIfPresent(ds, field, found->second);
                return;
            }
        }
        // An empty code is stored with an empty text without running the reader, so clearing a
        // code also replaces the entry kept for the former one.
        const QVariant value = code.isEmpty() ? QVariant(QString()) : read();
        m_displayNames.insert(id, {code, value});
        SetIfPresent(ds, field, value);
    };
    // The key field's name serves twice, as the field of the row that holds the code and as the
    // key column of the register. A register whose key is named differently needs its own reader
    // through name.
    const auto registerName = [&](const QString& field, const QString& reg, const QString& keyField) {
        const QString code = text(keyField);
        name(field, code, [&] { return QVariant(RegisterName(database, reg, keyField, code)); });
    };
    registerName(u"CaNazevDruhu"_s, u"LDRUHY.DB"_s, u"Druh"_s);
    registerName(u"CaNazevSloupce"_s, u"LSLOUPCE.DB"_s, u"Sloupec"_s);
    registerName(u"CaStrediskoNazev"_s, u"LSTRED.DB"_s, u"Stredisko"_s);
    registerName(u"CaVykonNazev"_s, u"LVYKONY.DB"_s, u"Vykon"_s);
    registerName(u"CaZakazkaNazev"_s, u"LZAKAZKY.DB"_s, u"Zakazka"_s);
    name(u"CaNazevTypuDPH"_s, text(u"TypDPH"_s), [&] {
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"Plneni"_s).raw(u" from "_s).ident(database.requireTable(u"LSDPH.DB"_s));
        q.raw(u" where "_s).append(SqlBuilder::equals({u"TypDPH"_s}, {text(u"TypDPH"_s)}));
        db::Statement st = database.prepare(q);
        // The register gives a code of the supply, which PlneniKindText turns into words. A blank
        // is put on each side of a text that was found; an empty one stays empty instead of
        // becoming two blanks.
        const QString kind = data::PlneniKindText(st.next() ? st.text(0) : QString());
        return QVariant(kind.isEmpty() ? QString() : u' ' + kind + u' ');
    });
    // The agendas are a register of this station's program data.
    name(u"CaNazevAgendy"_s, text(u"Agenda"_s), [&] {
        // The table of agendas is opened at the first need and left open, so later rows go
        // straight to the lookup.
        TDataSet& agendy = ledger::dmL->taAgendy;
        if (!agendy.Active())
            agendy.Open();
        const QString nazev = agendy.Lookup(u"Agenda"_s, text(u"Agenda"_s), u"Nazev"_s).toString();
        return QVariant(nazev.isEmpty() ? QString() : u' ' + nazev + u' ');
    });
    if (has(u"FirmaNazev"_s)) {
        // A record that keeps the partner's name itself shows it as kept.
        SetIfPresent(
            ds, u"CaFirmaNazev"_s,
            ledger::FormatNazevInformativni(text(u"FirmaNazev"_s), text(u"FirmaJmeno"_s), text(u"FirmaMisto"_s)));
        return;
    }
    // The partner from the address book, one read for every text of it.
    const QStringList names{u"Nazev"_s,        u"Prijmeni"_s,    u"Misto"_s, u"Titul"_s,
                            u"KrestniJmeno"_s, u"ZaPrijmenim"_s, u"ICO"_s,   u"DIC"_s};
    const QString firma = text(u"Firma"_s);
    // Shared by the five partner texts below. No element means the address book has not been read
    // yet, a single empty one means the partner was not found, and eight mean it was. The single
    // element keeps the remaining texts from repeating a query that found nothing.
    QStringList row;
    const auto partnerField = [&](const QString& field, const std::function<QString()>& compose) {
        name(field, firma, [&] {
            if (row.isEmpty()) {
                SqlBuilder q;
                q.raw(u"select "_s).identList(names).raw(u" from "_s);
                q.ident(database.requireTable(u"LADRESY.DB"_s)).raw(u" where "_s);
                q.append(SqlBuilder::equals({u"Firma"_s}, {firma}));
                db::Statement st = database.prepare(q);
                if (st.next())
                    for (int i = 0; i < names.size(); ++i)
                        row << st.text(i);
                else
                    row << QString();  // not found: every text empty
            }
            return row.size() < names.size() ? QVariant(QString()) : QVariant(compose());
        });
    };
    // The index follows the order of the names list: 0 to 2 are Nazev, Prijmeni and Misto, 3 to 5
    // Titul, KrestniJmeno and ZaPrijmenim, 6 and 7 ICO and DIC. Inserting a column in that list
    // shifts the calls below.
    const auto v = [&row](int i) { return row.value(i); };
    partnerField(u"CaFirmaNazev"_s, [&] { return ledger::FormatNazevInformativni(v(0), v(1), v(2)); });
    partnerField(u"CaFirmaJmeno"_s, [&] { return data::JoinWithSpaces(v(3), v(4), v(1), v(5)); });
    partnerField(u"CaFirmaMisto"_s, [&] { return v(2); });
    partnerField(u"CaFirmaICO"_s, [&] { return v(6); });
    partnerField(u"CaFirmaDIC"_s, [&] { return v(7); });
}

// --- pick lists of the coded fields -----------------------------------------------------

bool TdmC::FillFieldCodeList(TField* field, QStringList& items, int& value)
{
    // Every answer of false comes before items and value are touched, so the caller's list stays
    // as it was.
    if (!field || !field->DataSet())
        return false;
    const TDataSet* ds = field->DataSet();
    const QString name = field->FieldName();
    using TCode = std::pair<QString, QString>;
    std::vector<TCode> codes;
    if (name == u"SmerPlatby"_s) {
        // The table is recognised by its address, so the wording for receivables applies to this
        // module's own taPZ and not to another dataset with the same fields.
        const bool receivables = ds == &taPZ && ledger::dmL && !ledger::dmL->IsHousehold();
        codes = {{u"P"_s, receivables ? u"Pohledávka"_s : u"Příjem"_s},
                 {u"V"_s, receivables ? u"Závazek"_s : u"Výdej"_s}};
    } else if (name == u"TypDokladu"_s && ds == &taPZ) {
        codes = {{u"F"_s, u"Faktura"_s},
                 {u"Z"_s, u"Zálohová faktura"_s},
                 {u"P"_s, u"Proforma faktura"_s},
                 {u"D"_s, u"Dobropis"_s},
                 {u"J"_s, u"Celní deklarace - JCD"_s}};
    } else if (name == u"ZpusobUctovani"_s) {
        QString modes = u"ANP?"_s;
        if (ds == &taPokladna || ds == &taIntDokl)
            modes += u'S';
        for (const QChar mode : modes)
            codes.emplace_back(QString(mode), ledger::ZpusobUctovaniText(QString(mode)));
    } else if (name == u"TypUzavOp"_s && ds == &taUzavOp) {
        for (const QChar typ : u"PHNVZ"_s)
            codes.emplace_back(QString(typ), GetUzavOpTypeName(QString(typ)));
    } else {
        return false;
    }
    items.clear();
    // Remains -1 when the field is empty or holds a code that is not offered.
    value = -1;
    // Codes are padded to the field's width so that the texts line up. With a width of 2 the code
    // P becomes "P " before the dots. The current value is trimmed, as the comparison below is
    // made with the code without padding.
    const int width = std::max(field->Size(), 1);
    const QString current = field->AsString().trimmed();
    for (const auto& [code, text] : codes) {
        if (code == current)
            value = static_cast<int>(items.size());
        items.append(code.leftJustified(width, u' ') + u" ... "_s + text);
    }
    return true;
}

}  // namespace pelorn::documents
