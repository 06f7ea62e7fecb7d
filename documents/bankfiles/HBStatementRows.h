#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

// The statement files of the banks' home-banking programs read into rows:
// one header row per statement followed by the statement's item rows, each
// field cut to its width. The readers touch no database and no file; they
// get the file's bytes and give rows or the reason and line of a refusal.
namespace pelorn::documents::bankfiles {

// One row of a read statement file. Texts keep at most the width given
// beside them; symbols are digits only.
struct THBRow {
    bool Hlavicka = false;               // true: the statement's header
    QString BaUcetFirmy;                 // 20: the own account as 16 digits (prefix 6, number 10)
    QDate DatumVypisu;                   // statement date (null: none)
    QString CisloVypisu;                 // 7: statement number from the file; empty when none
    QString SmerPlatby;                  // 1: "P" incoming, "V" outgoing, empty when not given
    QString VS, KS, SS;                  // 10 each
    QString Text;                        // 40
    QString BaUcet;                      // 20: counter-account
    QString KodBanky;                    // 4: counter-account's bank code
    double Castka = 0.0;                 // in the account's currency, not negative
    QString MenaPlatby;                  // 3
    std::optional<double> CastkaPlatby;  // in the payment's currency
    QDate DatumSpl, DatumOdepsani;
    QString AV;  // 30: message for the payee
    std::optional<double> Kurz;
    // The currency Castka is in as the file names it (the code of the
    // currency register, "GBP"); empty when the file does not say, and
    // then the statement is in the series' currency.
    QString MenaCastky;
    // The statement's own figures (header rows of the formats that state
    // them): the opening and closing balance, and the debit and credit
    // turnovers; a debit balance is negative.
    std::optional<double> PocatecniZustatek, KonecnyZustatek, ObratDebet, ObratKredit;

    bool operator==(const THBRow&) const = default;
};

// A statement whose own figures and its items do not agree, or whose
// figures are missing: the import shows it and imports the file only when
// the user confirms it. Header: the index of the statement's header in
// Rows; Line: the 1-based line of the figure; What: the figure ("konečný
// zůstatek"); Stated: the file's figure, Counted: the figure its items
// give (either one empty when the file lacks it).
struct THBDiscrepancy {
    size_t Header = 0;
    int Line = 0;
    QString What;
    std::optional<double> Stated, Counted;

    bool operator==(const THBDiscrepancy&) const = default;
};

// What a reader answers. Ok: Rows holds the statements, FileAccount the
// file's account as the import compares it with the series' account and
// StatementDate the date the import checks against the processed period.
// Not Ok: Message says why (the structure message, or the reason of the
// bad line) and Line is the 1-based line of the file it stands on (0: the
// file as a whole).
struct THBParseResult {
    bool Ok = false;
    QString Message;
    int Line = 0;
    std::vector<THBRow> Rows;
    QString FileAccount;
    QDate StatementDate;
    std::vector<THBDiscrepancy> Discrepancies;
};

// The discrepancy as the user reads it: the statement (number, date,
// account), the figure, the file's and the items' value.
QString HBDiscrepancyText(const THBParseResult& result, const THBDiscrepancy& discrepancy);

// The format codes of the own bank accounts (FormatHB).
inline constexpr const char* kHBFormatCodes[] = {"ABO",      "ABOOL",    "MBEST",    "GEMINI",    "MCC",
                                                 "CITIBANK", "XML CSOB", "TXT CSOB", "XML GE-MB", "ZB"};
// Whether the code is one of the ten known codes.
bool IsHBFormatCode(const QString& code);
// Whether a reader exists for the code.
bool HasHBReader(const QString& code);
// The statement file dialog's filter of the format in Qt's syntax, both
// cases of every mask ("Výpisy z účtů ve formátu ABO (*.GPC *.gpc);;...").
QString HBStatementFileFilter(const QString& code);

// "Importovaný soubor nemá požadovanou strukturu, ..."
QString HBStructureMessage();

// The readers. Bytes: the file as it lies on the disk; SeriesAccount: the
// account of the series as its settings store it; BankCode: the own
// account's bank code.
// The ABO reader reads the movement codes (and whether the record carries
// the currency) by the layout of the account's bank, BankCode.
THBParseResult ParseHBAbo(const QByteArray& bytes, const QString& seriesAccount, bool internalOrder,
                          const QString& bankCode = QString());
THBParseResult ParseHBMbest(const QByteArray& bytes, const QString& seriesAccount);
THBParseResult ParseHBCitibank(const QByteArray& bytes, const QString& seriesAccount);
THBParseResult ParseHBTxtCsob(const QByteArray& bytes, const QString& seriesAccount);
THBParseResult ParseHBXmlCsob(const QByteArray& bytes, const QString& seriesAccount);
THBParseResult ParseHBXmlGeMb(const QByteArray& bytes, const QString& seriesAccount);
THBParseResult ParseHBGemini(const QByteArray& bytes, const QString& seriesAccount);
THBParseResult ParseHBMT940(const QByteArray& bytes, const QString& seriesAccount, const QString& bankCode);
// The reader of the format code; a code without a reader answers not Ok
// with an empty message.
THBParseResult ParseHBFile(const QString& formatCode, const QByteArray& bytes, const QString& seriesAccount,
                           const QString& bankCode);

// The series' account as the readers compare it: 16 digits, no "-".
QString HBComparableAccount(const QString& account);

// A currency of ISO 4217: its number, letter code and Czech name.
struct THBCurrency {
    int Number = 0;
    QString Code, Name;
};
// By its number ("826", "0826") or by its letter code ("GBP"); empty for a
// currency the standard does not know.
THBCurrency HBCurrencyByNumber(const QString& number);
THBCurrency HBCurrencyByCode(const QString& code);

}  // namespace pelorn::documents::bankfiles
