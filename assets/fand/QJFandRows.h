#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace pelorn::exchange {
class TFandData;
class TFandField;
}  // namespace pelorn::exchange

// The rows of the fixed-assets files of the older version of this program as
// the conversion takes them over: long-term assets with the technical
// appreciation of their memo, tax and accounting depreciation, small assets,
// leased assets and the lines of their payment calendar. The readers find
// their fields by name in the open file's layout (a field the version
// requires and the layout lacks raises exchange::EFandDataError "Nebyly
// nalezeny definice údajů pro %s" with the file name) and turn the current
// record into the values of a target row; they never touch a database.
namespace pelorn::assets {

// One line of the appreciation memo, read by its character columns: the
// date "DD.MM.YY" in 1 to 8 (only when the line is longer than 9
// characters; blank, "  .  .  " or no date give none; a two-digit year lies
// in the hundred years that begin 70 years before the current year, the
// foundation's window: in 2026 "56" to "99" are 1956 to 1999 and "00" to
// "55" are 2000 to 2055), the name in 11 to 40 (trailing blanks dropped),
// the amount in 43 to 52 ("." the decimal separator, 0 when it is no
// number) and "A" or "a" in 54 for an appreciation included in the price.
struct TTechZhodLine {
    QDate Datum;
    QString Nazev;
    double Castka = 0;
    bool ZahrnoutDoCeny = false;
};
TTechZhodLine ParseTechZhodLine(const QString& line);
// The lines of a memo, each ended by CR LF. A last line without CR LF is
// read too (it is an appreciation like the others); a line of blanks only
// makes no row.
std::vector<TTechZhodLine> ParseTechZhodMemo(const QString& text);

// A target row: its fields and values in the order they were read.
struct TJImportRow {
    QStringList Fields;
    QVariantList Values;
    void Set(const QString& field, const QVariant& value);
    QVariant Value(const QString& field) const;
};

// The files of the import, by their names in the older version's catalog.
enum class TJFandFile { Majetek, Odpisy, Odplan, DrobMaj, LeasMaj, LeasKal };

// The reader of one file of one source version.
class TJFandReader {
public:
    // Raises EFandDataError when a field the version requires is missing.
    TJFandReader(exchange::TFandData& file, TJFandFile kind, int version);
    // The current record as a row of the target table.
    TJImportRow Read() const;
    // The appreciation memo of a long-term asset; null when the layout has
    // no memo field.
    exchange::TFandField* Memo() const { return m_memo; }

    struct TMap;

private:
    struct TBound {
        const TMap* map;
        exchange::TFandField* field;
    };
    exchange::TFandData& m_file;
    TJFandFile m_kind;
    int m_version;
    std::vector<TBound> m_fields;
    exchange::TFandField* m_memo = nullptr;
    // The price rule of the later asset files.
    exchange::TFandField *m_porBezDPH = nullptr, *m_dph = nullptr, *m_porSDPH = nullptr;
};

// One source line of the payment calendar ("JLEASKAL").
struct TJLeasKalLine {
    QString InvCislo, Text, Doklad, UcetMD, UcetD, SazbaDPH, TypDPH;
    QDate Datum;
    double ZaklDPH = 0, DPH = 0, Celkem = 0;
};
// The calendar row that the lines of one asset and day make.
struct TJSplatKalRow {
    QString InvCislo, Text, SazbaDPH, TypDPH, DokladUct, UcetMD, UcetDal, SazbaDPHFinCin, DokladUctZaloha, UcetMDZaloha,
        UcetDalZaloha;
    QDate Datum;
    int PorCislo = 0;
    double Castka = 0, DPH = 0, CastkaFinCin = 0, DPHFinCin = 0, CastkaZaloha = 0;
};
// Adds a line by its rate text: "22" or "19" the instalment's base, rate,
// VAT, VAT type, document and accounts; " 5" the financial part; any other
// text the advance settled with the instalment (its total, document and
// accounts).
void AddLeasKalLine(TJSplatKalRow& row, const TJLeasKalLine& line);

class TJLeasKalReader {
public:
    explicit TJLeasKalReader(exchange::TFandData& file);
    TJLeasKalLine Read() const;

private:
    exchange::TFandField *m_cislo, *m_datum, *m_text, *m_doklad, *m_ucetMD, *m_ucetD, *m_zaklDPH, *m_sazbaDPH, *m_dph,
        *m_typDPH, *m_celkem;
};

// A date of an old file: counted only when above 0.
QDate FandDateOf(const exchange::TFandField& field);
// An old text as a fixed-width store keeps it: without trailing blanks and zero bytes.
QString FandStoredText(const exchange::TFandField& field);

}  // namespace pelorn::assets
