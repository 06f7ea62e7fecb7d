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
    bool Hlavicka = false;     // true: the statement's header
    QString BaUcetFirmy;       // 20: the own account as 16 digits (prefix 6, number 10)
    QDate DatumVypisu;         // statement date (null: none)
    QString CisloVypisu;       // 7: statement number from the file; empty when none
    QString SmerPlatby;        // 1: "P" incoming, "V" outgoing, empty when not given
    QString VS, KS, SS;        // 10 each
    QString Text;              // 40
    QString BaUcet;            // 20: counter-account
    QString KodBanky;          // 4: counter-account's bank code
    double Castka = 0.0;       // in the account's currency, not negative
    QString MenaPlatby;        // 3
    std::optional<double> CastkaPlatby;  // in the payment's currency
    QDate DatumSpl, DatumOdepsani;
    QString AV;                // 30: message for the payee
    std::optional<double> Kurz;

    bool operator==(const THBRow&) const = default;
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
};

// The format codes of the own bank accounts (FormatHB).
inline constexpr const char* kHBFormatCodes[] = {"ABO", "ABOOL", "MBEST", "GEMINI", "MCC",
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
THBParseResult ParseHBAbo(const QByteArray& bytes, const QString& seriesAccount, bool internalOrder);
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

}  // namespace pelorn::documents::bankfiles
