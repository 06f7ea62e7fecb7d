/*
 * Turns records of the old data files into target rows by a single table that says, for each file
 * and version range, which source field feeds which target field and by what conversion. A reader
 * resolves its fields once, at construction, and keeps pointers to them, so a later Read picks up
 * the record the file stands on at that moment. The memo of long-term assets is cut by character
 * columns instead. Payment calendar lines have a reader of their own and are then gathered into
 * one row according to their rate text. A missing required field stops everything with
 * EFandDataError before a record is read.
 */
#include "assets/fand/QJFandRows.h"

#include "foundation/fand/QGFandData.h"
#include "foundation/FDateUtils.h"

#include <QFileInfo>
#include <QLocale>

#include <climits>
#include <cmath>

namespace pelorn::assets {

using exchange::EFandDataError;
using exchange::TFandData;
using exchange::TFandField;
using namespace Qt::Literals::StringLiterals;

// --- the appreciation memo --------------------------------------------------------------------

TTechZhodLine ParseTechZhodLine(const QString& line)
{
    TTechZhodLine out;
    // Offsets here count from 0, so the 11th column is index 10. A line of 9 characters or fewer
    // has no date taken, yet its name and amount are still tried.
    if (line.size() > 9) {
        const QString datum = line.left(8);
        QDate date;
        // The parsed date goes through a local, so out.Datum stays invalid unless the parse
        // succeeded.
        if (!datum.trimmed().isEmpty() && datum != u"  .  .  "_s && TryStrToDate(datum, date))
            out.Datum = date;
    }
    // Needs no length check: mid gives what is left of a short line and an empty string past its
    // end.
    QString nazev = line.mid(10, 30);
    while (!nazev.isEmpty() && nazev.back().isSpace())
        nazev.chop(1);
    out.Nazev = nazev;
    bool ok = false;
    // The C locale keeps the "." separator independent of the user's settings. The blanks that pad
    // the column are trimmed first, so "   1250.50" reads as 1250.5, while an empty column fails
    // the conversion and ends as 0.
    const double castka = QLocale::c().toDouble(line.mid(42, 10).trimmed(), &ok);
    out.Castka = ok ? castka : 0;
    // The size test must come first, as at() may not be called beyond the end of the string.
    out.ZahrnoutDoCeny = line.size() > 53 && line.at(53).toUpper() == u'A';
    return out;
}

// Walks the text with start at the head of the next line. For "A\r\nB" the first pass finds end =
// 1 and takes "A", start becomes 3, then no CR LF is found, end becomes 4 and "B" is the last
// line. A text that ends in CR LF leaves start equal to the size, so no empty line follows. A lone
// LF does not separate lines.
std::vector<TTechZhodLine> ParseTechZhodMemo(const QString& text)
{
    std::vector<TTechZhodLine> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u"\r\n"_s, start);
        const bool last = end < 0;
        if (last)
            end = text.size();
        const QString line = text.mid(start, end - start);
        // Trimming serves the test only. The parser gets the line with its leading blanks, because
        // it counts columns from the first character.
        if (!line.trimmed().isEmpty())
            lines.push_back(ParseTechZhodLine(line));
        start = last ? text.size() : end + 2;
    }
    return lines;
}

// --- target rows ----------------------------------------------------------------------------------

void TJImportRow::Set(const QString& field, const QVariant& value)
{
    // Fields and Values are parallel lists: the value of a field has the same index in both, so
    // they must always grow together. Setting a field a second time replaces its value in place,
    // which keeps each name unique and its position unchanged.
    const qsizetype i = Fields.indexOf(field);
    if (i >= 0) {
        Values[i] = value;
        return;
    }
    Fields << field;
    Values << value;
}

QVariant TJImportRow::Value(const QString& field) const
{
    const qsizetype i = Fields.indexOf(field);
    // An invalid QVariant comes back both for a field that is not in the row and for one stored as
    // an empty date. To tell them apart, look in Fields.
    return i >= 0 ? Values.at(i) : QVariant();
}

QDate FandDateOf(const TFandField& field)
{
    const double value = field.AsFloat();
    // Written as a negation so that a NaN is refused along with zero and negative values; the
    // result is then an invalid QDate.
    if (!(value > 0))
        return {};
    return exchange::FandDateTimeOfValue(value).date();
}

QString FandStoredText(const TFandField& field)
{
    // Only the end is cut, blanks and zero bytes in any mixture. Leading blanks and anything
    // inside the text stay, so " A B  " becomes " A B".
    QString text = field.AsRawString();
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1) == u' ' || text.at(end - 1) == QChar(0)))
        --end;
    text.truncate(end);
    return text;
}

// --- the field maps --------------------------------------------------------------------------------

namespace {

// How Read turns a source value into a target value. The date kinds differ in what an absent date
// does: Date and Applied leave the target out of the row, DateAlways puts it in with a null value.
enum class TConv {
    Text,
    Float,
    Int,
    Date,        // only when above 0
    DateAlways,  // also an empty date (Null)
    Applied,     // the date into the target field and into DatumUplatneni
    Kind,        // the flag: "H" tangible, else "N"
    Required,    // must exist, not taken
};

}  // namespace

// One row of the field table, valid for versions from fromVersion to toVersion, both included. A
// field renamed between versions has two rows with the same target and ranges that do not overlap.
// Source names are UTF-16 because of their Czech letters, target names plain Latin-1. The target
// is null only in Required rows, which the constructor never binds, so Read can convert it without
// a test.
struct TJFandReader::TMap {
    TJFandFile file;
    int fromVersion, toVersion;
    const char16_t* source;
    const char* target;
    TConv conv;
};

namespace {

// Upper bound for rows without a last version; it is compared like any other number, so real
// versions must not exceed it.
constexpr int kAny = 999;

// The fields each file and version reads, in the order they are written.
const TJFandReader::TMap kMaps[] = {
    // long-term assets
    {TJFandFile::Majetek, 5, kAny, u"Číslo", "InvCislo", TConv::Text},
    {TJFandFile::Majetek, 5, kAny, u"Název", "Nazev", TConv::Text},
    {TJFandFile::Majetek, 5, 5, u"Klasifikace", "Klasifikace", TConv::Text},
    {TJFandFile::Majetek, 6, kAny, u"Klasif", "Klasifikace", TConv::Text},
    {TJFandFile::Majetek, 5, 5, u"HmotnýMajetek", "Typ", TConv::Kind},
    {TJFandFile::Majetek, 6, kAny, u"HIM", "Typ", TConv::Kind},
    {TJFandFile::Majetek, 5, 5, u"PůvPořizCena", "CenaPorizovaci", TConv::Float},
    {TJFandFile::Majetek, 5, kAny, u"DatumPoříz", "DatumPorizeni", TConv::Date},
    {TJFandFile::Majetek, 5, 5, u"ZpůsobNabytí", "ZpusobPorizeni", TConv::Text},
    {TJFandFile::Majetek, 6, kAny, u"ZpůsNabytí", "ZpusobPorizeni", TConv::Text},
    {TJFandFile::Majetek, 5, 5, u"DokladPoříz", "DokladPorizeni", TConv::Text},
    {TJFandFile::Majetek, 6, kAny, u"DoklPoříz", "DokladPorizeni", TConv::Text},
    {TJFandFile::Majetek, 5, kAny, u"FirmaPoříz", "Firma", TConv::Text},
    {TJFandFile::Majetek, 5, 5, u"DatumZaúčtPoř", "DatumZarazeni", TConv::Date},
    {TJFandFile::Majetek, 6, kAny, u"DatÚčtPoř", "DatumZarazeni", TConv::Date},
    {TJFandFile::Majetek, 5, 5, u"DoklZaúčtPoř", "DokladZarazeni", TConv::Text},
    {TJFandFile::Majetek, 6, kAny, u"DoklÚčPoř", "DokladZarazeni", TConv::Text},
    {TJFandFile::Majetek, 5, kAny, u"Středisko", "Stredisko", TConv::Text},
    {TJFandFile::Majetek, 5, kAny, u"Výkon", "Vykon", TConv::Text},
    {TJFandFile::Majetek, 5, kAny, u"Zakázka", "Zakazka", TConv::Text},
    {TJFandFile::Majetek, 5, kAny, u"Pracoviště", "Pracoviste", TConv::Text},
    {TJFandFile::Majetek, 5, kAny, u"ÚčetZař", "UcetMDZarazeni", TConv::Text},
    {TJFandFile::Majetek, 5, kAny, u"ProtiZař", "UcetDalZarazeni", TConv::Text},
    {TJFandFile::Majetek, 5, kAny, u"DatumVyřaz", "DatumVyrazeni", TConv::Date},
    {TJFandFile::Majetek, 5, 5, u"DoklZaúčtVyř", "DokladVyrazeni", TConv::Text},
    {TJFandFile::Majetek, 6, kAny, u"DoklÚčVyř", "DokladVyrazeni", TConv::Text},
    {TJFandFile::Majetek, 5, 5, u"ZpůsobVyřaz", "ZpusobVyrazeni", TConv::Text},
    {TJFandFile::Majetek, 6, kAny, u"ZpůsVyřaz", "ZpusobVyrazeni", TConv::Text},
    {TJFandFile::Majetek, 5, kAny, u"ÚčetVyř", "UcetMDVyrazeni", TConv::Text},
    {TJFandFile::Majetek, 5, kAny, u"ProtiVyř", "UcetDalVyrazeni", TConv::Text},
    {TJFandFile::Majetek, 5, 5, u"PůvPořizCena", "DanovaVstupniCena", TConv::Float},
    {TJFandFile::Majetek, 6, kAny, u"DPořCena", "DanovaVstupniCena", TConv::Float},
    {TJFandFile::Majetek, 5, 5, u"ProcentoPoRoce", "OdecetZCenyProc", TConv::Float},
    {TJFandFile::Majetek, 6, kAny, u"ProcPoRoce", "OdecetZCenyProc", TConv::Float},
    {TJFandFile::Majetek, 5, kAny, u"RokOdečtu", "OdecetZCenyVRoce", TConv::Int},
    {TJFandFile::Majetek, 5, 5, u"ZpůsobOdpis", "ZpusobDanOdepisovani", TConv::Text},
    {TJFandFile::Majetek, 6, kAny, u"ZpůsOdpis", "ZpusobDanOdepisovani", TConv::Text},
    {TJFandFile::Majetek, 5, kAny, u"OdpisSkup", "OdpisovaSkupina", TConv::Text},
    {TJFandFile::Majetek, 5, kAny, u"RokOdpis", "RokOdepisovani", TConv::Int},
    {TJFandFile::Majetek, 5, 5, u"RokOdpisZvýš", "RokOdepisovaniZeZvCeny", TConv::Int},
    {TJFandFile::Majetek, 6, kAny, u"RokOdpZvýš", "RokOdepisovaniZeZvCeny", TConv::Int},
    {TJFandFile::Majetek, 5, kAny, u"OdepsCena", "DanoveOdepsano", TConv::Float},
    {TJFandFile::Majetek, 5, 5, u"PůvPořizCena", "UcetniVstupniCena", TConv::Float},
    {TJFandFile::Majetek, 6, kAny, u"UPořCena", "UcetniVstupniCena", TConv::Float},
    {TJFandFile::Majetek, 5, kAny, u"UOdepsCena", "UcetneOdepsano", TConv::Float},
    {TJFandFile::Majetek, 5, kAny, u"ÚčetOdp", "UcetMDOdpisu", TConv::Text},
    {TJFandFile::Majetek, 5, kAny, u"ProtiOdp", "UcetDalOdpisu", TConv::Text},
    {TJFandFile::Majetek, 5, 5, u"PořCenaBezDPH", nullptr, TConv::Required},
    {TJFandFile::Majetek, 5, kAny, u"DPH", nullptr, TConv::Required},
    {TJFandFile::Majetek, 5, 5, u"PořCenaSDPH", nullptr, TConv::Required},
    {TJFandFile::Majetek, 6, kAny, u"PořBezDPH", nullptr, TConv::Required},
    {TJFandFile::Majetek, 6, kAny, u"PořSDPH", nullptr, TConv::Required},
    {TJFandFile::Majetek, 6, kAny, u"Reinvest", nullptr, TConv::Required},
    // tax depreciation
    {TJFandFile::Odpisy, 5, kAny, u"Číslo", "InvCislo", TConv::Text},
    {TJFandFile::Odpisy, 5, kAny, u"Datum", "Datum", TConv::Applied},
    {TJFandFile::Odpisy, 5, kAny, u"Odpis", "Castka", TConv::Float},
    {TJFandFile::Odpisy, 5, kAny, u"Poznámka", "Poznamka", TConv::Text},
    {TJFandFile::Odpisy, 5, kAny, u"Sazba", nullptr, TConv::Required},
    // accounting depreciation
    {TJFandFile::Odplan, 5, kAny, u"Číslo", "InvCislo", TConv::Text},
    {TJFandFile::Odplan, 5, kAny, u"Období", "Datum", TConv::DateAlways},
    {TJFandFile::Odplan, 5, kAny, u"UOdpis", "Castka", TConv::Float},
    {TJFandFile::Odplan, 5, kAny, u"DatumUplat", "DatumUplatneni", TConv::Date},
    {TJFandFile::Odplan, 5, kAny, u"Doklad", "DokladUc", TConv::Text},
    {TJFandFile::Odplan, 5, kAny, u"Poznámka", "Poznamka", TConv::Text},
    // small assets
    {TJFandFile::DrobMaj, 5, kAny, u"Číslo", "InvCislo", TConv::Text},
    {TJFandFile::DrobMaj, 5, kAny, u"Název", "Nazev", TConv::Text},
    {TJFandFile::DrobMaj, 5, 5, u"Klasifikace", "Klasifikace", TConv::Text},
    {TJFandFile::DrobMaj, 6, kAny, u"Klasif", "Klasifikace", TConv::Text},
    {TJFandFile::DrobMaj, 5, kAny, u"Cena", "JednCena", TConv::Float},
    {TJFandFile::DrobMaj, 5, kAny, u"Množství", "Mnozstvi", TConv::Float},
    {TJFandFile::DrobMaj, 5, 10, u"DatumPoříz", "DatumPorizeni", TConv::Date},
    {TJFandFile::DrobMaj, 5, kAny, u"Středisko", "Stredisko", TConv::Text},
    {TJFandFile::DrobMaj, 5, kAny, u"Pracoviště", "Pracoviste", TConv::Text},
    {TJFandFile::DrobMaj, 5, kAny, u"Pracovník", "Pracovnik", TConv::Text},
    {TJFandFile::DrobMaj, 6, kAny, u"Výkon", "Vykon", TConv::Text},
    {TJFandFile::DrobMaj, 6, kAny, u"Zakázka", "Zakazka", TConv::Text},
    {TJFandFile::DrobMaj, 5, 10, u"DatumVyřaz", "DatumVyrazeni", TConv::Date},
    {TJFandFile::DrobMaj, 6, 9, u"DatÚčtPoř", "DatumZarazeni", TConv::Date},
    {TJFandFile::DrobMaj, 6, 9, u"DoklÚčPoř", "DokladZarazeni", TConv::Text},
    {TJFandFile::DrobMaj, 6, 9, u"PořMD", "UcetMDZarazeni", TConv::Text},
    {TJFandFile::DrobMaj, 6, 9, u"PořD", "UcetDalZarazeni", TConv::Text},
    {TJFandFile::DrobMaj, 6, 9, u"DoklÚčVyř", "DokladVyrazeni", TConv::Text},
    {TJFandFile::DrobMaj, 6, 9, u"VyřMD", "UcetMDVyrazeni", TConv::Text},
    {TJFandFile::DrobMaj, 6, 9, u"VyřD", "UcetDalVyrazeni", TConv::Text},
    {TJFandFile::DrobMaj, 6, 9, u"OdpMD", "UcetMDOdpisu", TConv::Text},
    {TJFandFile::DrobMaj, 6, 9, u"OdpD", "UcetDalOdpisu", TConv::Text},
    {TJFandFile::DrobMaj, 6, 9, u"Odpis", "CastkaOdpisu", TConv::Float},
    {TJFandFile::DrobMaj, 6, 9, u"DatÚčtOdp", "DatumUctOdpisu", TConv::Date},
    {TJFandFile::DrobMaj, 6, 9, u"DoklÚčOdp", "DokladUctOdpisu", TConv::Text},
    // leased assets
    {TJFandFile::LeasMaj, 5, kAny, u"Číslo", "InvCislo", TConv::Text},
    {TJFandFile::LeasMaj, 5, kAny, u"Název", "Nazev", TConv::Text},
    {TJFandFile::LeasMaj, 5, kAny, u"Klasif", "Klasifikace", TConv::Text},
    {TJFandFile::LeasMaj, 5, kAny, u"CelkemKal", "CenaCelkem", TConv::Float},
    {TJFandFile::LeasMaj, 5, kAny, u"DoklPoříz", "DokladPorizeni", TConv::Text},
    {TJFandFile::LeasMaj, 5, kAny, u"FirmaPoříz", "Firma", TConv::Text},
    {TJFandFile::LeasMaj, 5, kAny, u"DatumPoříz", "DatumZarazeni", TConv::Date},
    {TJFandFile::LeasMaj, 5, kAny, u"Středisko", "Stredisko", TConv::Text},
    {TJFandFile::LeasMaj, 5, kAny, u"Výkon", "Vykon", TConv::Text},
    {TJFandFile::LeasMaj, 5, kAny, u"Zakázka", "Zakazka", TConv::Text},
    {TJFandFile::LeasMaj, 5, kAny, u"Pracoviště", "Pracoviste", TConv::Text},
    {TJFandFile::LeasMaj, 5, kAny, u"DatumUkon", "DatumUkonceni", TConv::Date},
    {TJFandFile::LeasMaj, 5, kAny, u"Smlouva", "SmlouvaVarSym", TConv::Text},
};

// Names the file without its path. Being noreturn, it lets the compiler know that RequiredField
// goes on only with a field found.
[[noreturn]] void MissingField(const TFandData& file)
{
    throw EFandDataError(u"Nebyly nalezeny definice údajů pro %1"_s.arg(QFileInfo(file.FileName()).fileName()));
}

// Never returns null, which is why both readers use the pointers without testing them. They keep
// them raw and do not delete them.
TFandField* RequiredField(TFandData& file, const QString& name)
{
    TFandField* field = file.Fields().FindField(name);
    if (!field)
        MissingField(file);
    return field;
}

}  // namespace

TJFandReader::TJFandReader(TFandData& file, TJFandFile kind, int version)
    : m_file(file), m_kind(kind), m_version(version)
{
    // Takes the rows of this file whose range covers the version. For Majetek, version 5 picks
    // "Klasifikace" and skips "Klasif", version 7 does the reverse, and both fill the target
    // Klasifikace. The order of the table becomes the order of fields in the row. LeasKal has no
    // rows here, as TJLeasKalReader reads it.
    for (const TMap& map : kMaps) {
        if (map.file != kind || version < map.fromVersion || version > map.toVersion)
            continue;
        TFandField* field = RequiredField(file, QString::fromUtf16(map.source));
        // A Required field has been looked up by now, so its absence has already raised; only its
        // value is left unused.
        if (map.conv != TConv::Required)
            m_fields.push_back({&map, field});
    }
    if (kind == TJFandFile::Majetek) {
        // Looked up without the requirement: a layout lacking the memo leaves the pointer null,
        // and callers of Memo() must test for it.
        m_memo = file.Fields().FindField(version == 5 ? u"TZhodnocení"_s : u"TZhodnoc"_s);
        // From version 6 the acquisition price depends on three fields together, which a table row
        // cannot express. They are kept aside for the end of Read.
        if (version > 5) {
            m_porBezDPH = RequiredField(file, u"PořBezDPH"_s);
            m_dph = RequiredField(file, u"DPH"_s);
            m_porSDPH = RequiredField(file, u"PořSDPH"_s);
        }
    }
}

// Fetches values afresh through the bound fields on each call, so the file has to stay open and
// positioned on the wanted record. The returned row holds its own values.
TJImportRow TJFandReader::Read() const
{
    TJImportRow row;
    for (const TBound& b : m_fields) {
        const QString target = QString::fromLatin1(b.map->target);
        const TFandField& f = *b.field;
        switch (b.map->conv) {
            case TConv::Text:
                row.Set(target, FandStoredText(f));
                break;
            case TConv::Float:
                row.Set(target, f.AsFloat());
                break;
            case TConv::Int:
                // Clamps to the range of int before narrowing: 3000000000 becomes 2147483647
                // instead of wrapping to a negative number.
                row.Set(target, static_cast<int>(qBound<qint64>(qint64(INT_MIN), f.AsInteger(), qint64(INT_MAX))));
                break;
            case TConv::Date:
            case TConv::DateAlways: {
                const QDate date = FandDateOf(f);
                // With DateAlways an absent date still enters the row as a null value, so the
                // field is listed in Fields; with Date it is not listed at all.
                if (date.isValid() || b.map->conv == TConv::DateAlways)
                    row.Set(target, date.isValid() ? QVariant(date) : QVariant());
                break;
            }
            case TConv::Applied: {
                const QDate date = FandDateOf(f);
                // One source date fills both fields or neither, so the two cannot disagree.
                if (date.isValid()) {
                    row.Set(target, date);
                    row.Set(u"DatumUplatneni"_s, date);
                }
                break;
            }
            case TConv::Kind:
                row.Set(target, f.AsBoolean() ? u"H"_s : u"N"_s);
                break;
            case TConv::Required:
                break;
        }
    }
    // In version 5 the table itself fills CenaPorizovaci from "PůvPořizCena"; later versions get
    // it here, as the last field of the row.
    if (m_kind == TJFandFile::Majetek && m_version > 5) {
        // The acquisition price with its VAT when the price was entered so.
        const double bezDPH = m_porBezDPH->AsFloat();
        // With 1000 in "PořBezDPH" and 210 in "DPH", the row gets 1210 when "PořSDPH" is true and
        // 1000 when it is false.
        row.Set(u"CenaPorizovaci"_s, m_porSDPH->AsBoolean() ? bezDPH + m_dph->AsFloat() : bezDPH);
    }
    return row;
}

// --- the payment calendar ------------------------------------------------------------------------

TJLeasKalReader::TJLeasKalReader(TFandData& file)
    : m_cislo(RequiredField(file, u"Číslo"_s)),
      m_datum(RequiredField(file, u"Datum"_s)),
      m_text(RequiredField(file, u"Text"_s)),
      m_doklad(RequiredField(file, u"Doklad"_s)),
      m_ucetMD(RequiredField(file, u"ÚčetMD"_s)),
      m_ucetD(RequiredField(file, u"ÚčetD"_s)),
      m_zaklDPH(RequiredField(file, u"ZáklDPH"_s)),
      m_sazbaDPH(RequiredField(file, u"SazbaDPH"_s)),
      m_dph(RequiredField(file, u"DPH"_s)),
      m_typDPH(RequiredField(file, u"TypDPH"_s)),
      m_celkem(RequiredField(file, u"Celkem"_s))
{
}

// Copies the record into a plain line, so the file may move on before the line is added to a row.
TJLeasKalLine TJLeasKalReader::Read() const
{
    TJLeasKalLine line;
    line.InvCislo = FandStoredText(*m_cislo);
    // The day of the instalment, whole days (a stored time of day dropped
    // by rounding to the nearest day).
    const double value = m_datum->AsFloat();
    // FandDateOf is not used because it passes the value on unrounded. Here 1000.25 gives day 1000
    // and 1000.75 gives day 1001. Without a positive value Datum stays invalid.
    if (value > 0)
        line.Datum = exchange::FandDateTimeOfValue(std::round(value)).date();
    line.Text = FandStoredText(*m_text);
    line.Doklad = FandStoredText(*m_doklad);
    line.UcetMD = FandStoredText(*m_ucetMD);
    line.UcetD = FandStoredText(*m_ucetD);
    line.ZaklDPH = m_zaklDPH->AsFloat();
    // The rate as read: " 5" keeps its leading blank.
    line.SazbaDPH = m_sazbaDPH->AsRawString();
    line.DPH = m_dph->AsFloat();
    line.TypDPH = FandStoredText(*m_typDPH);
    line.Celkem = m_celkem->AsFloat();
    return line;
}

// Meant to be called repeatedly on the same row: the three amounts Castka, CastkaFinCin and
// CastkaZaloha add up over the lines, so they must start at 0. Two lines of rate "22" with bases
// 1000 and 500 make Castka 1500. InvCislo, Datum, Text and PorCislo are not touched here and are
// up to the caller.
void AddLeasKalLine(TJSplatKalRow& row, const TJLeasKalLine& line)
{
    QString rate = line.SazbaDPH;
    // Only the end is stripped, because the leading blank decides below: " 5" is the financial
    // part, whereas "5" without it would fall to the last branch.
    while (!rate.isEmpty() && (rate.back() == u' ' || rate.back() == QChar(0)))
        rate.chop(1);
    if (rate == u"22"_s || rate == u"19"_s) {
        row.Castka += line.ZaklDPH;
        row.SazbaDPH = rate;
        row.DPH = line.DPH;
        row.TypDPH = line.TypDPH;
        row.DokladUct = line.Doklad;
        row.UcetMD = line.UcetMD;
        row.UcetDal = line.UcetD;
    } else if (rate == u" 5"_s) {
        row.CastkaFinCin += line.ZaklDPH;
        // Stored as the register's abbreviation of the reduced rate: with
        // its blank it would match no abbreviation and be taken for the
        // basic rate when posted.
        row.SazbaDPHFinCin = rate.trimmed();
        row.DPHFinCin = line.DPH;
    } else {
        // This branch adds the total of the line, not its base as the other two do. An empty rate
        // lands here as well.
        row.CastkaZaloha += line.Celkem;
        row.DokladUctZaloha = line.Doklad;
        row.UcetMDZaloha = line.UcetMD;
        row.UcetDalZaloha = line.UcetD;
    }
}

}  // namespace pelorn::assets
