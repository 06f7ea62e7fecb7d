#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// The payment-order files for the banks' home-banking programs: a payment
// or collection order with its items written in the format of the own
// account's bank. The writers touch no database and no file; they get the
// order, the account's settings, the answers of the questions asked before
// them and the present time, and give the file's bytes (windows-1250, CR
// LF after every line, no byte-order mark).
namespace pelorn::documents::bankfiles {

// The order's header (CPREPR).
struct THBOrder {
    QString DoklCislo;
    QString BaUcet, KodBanky;  // the own account and its bank
    QDate DatumSpl;
    double Celkem = 0.0;
    bool Inkaso = false;  // a collection order; otherwise a payment order
};

// One item (CPREPRP); PartnerName: the partner's name from the address
// book (Nazev, else Titul, KrestniJmeno and Prijmeni), empty without one.
struct THBOrderItem {
    QString BaUcet, KodBanky;
    double Castka = 0.0;
    QString VarSym, KonSym, SpecSym, Zprava, Poznamka;
    QString PartnerName;
};

// The home-banking settings of the own account (LFIRMAUC) and the
// company's name for the MCC blocks.
struct THBOrderSettings {
    QString ZkrNazev, CisloKlienta, IntervalOd, IntervalDo, PevnaCastKlice, CisloPobocky, CisloStanice,
        IdentPorizovatele;
    QString CompanyName;  // Nazev, else Titul, Jmeno and Prijmeni
};

// The answers of the questions asked before writing: the accounting-file
// number of bank 0100 (nullopt: the question was cancelled) and the
// order's number of the day (MBEST and MCC).
struct THBOrderAnswers {
    std::optional<int> AccountingFileNumber;
    int DayNumber = 1;
};

// What a writer gives: the file's bytes, or the reason it wrote nothing.
struct THBOrderFile {
    bool Ok = false;
    QByteArray Bytes;
    QString ErrorText;
};

// The writer of a format code: "ABO", "ABOOL", "XML CSOB", "TXT CSOB",
// "XML GE-MB" write ABO, and "MBEST", "GEMINI", "MCC", "CITIBANK" their
// own; any other code answers not Ok with an empty error text.
THBOrderFile BuildOrderFile(const QString& formatCode, const THBOrder& order, const std::vector<THBOrderItem>& items,
                            const THBOrderSettings& settings, const THBOrderAnswers& answers, const QDateTime& now);
THBOrderFile BuildAboFile(const THBOrder& order, const std::vector<THBOrderItem>& items,
                          const THBOrderSettings& settings, const THBOrderAnswers& answers, const QDateTime& now);
THBOrderFile BuildMbestFile(const THBOrder& order, const std::vector<THBOrderItem>& items,
                            const THBOrderSettings& settings, const THBOrderAnswers& answers, const QDateTime& now);
THBOrderFile BuildGeminiFile(const THBOrder& order, const std::vector<THBOrderItem>& items, const QDateTime& now);
THBOrderFile BuildMccFile(const THBOrder& order, const std::vector<THBOrderItem>& items,
                          const THBOrderSettings& settings, const THBOrderAnswers& answers);
THBOrderFile BuildCitibankFile(const THBOrder& order, const std::vector<THBOrderItem>& items);

// Whether the code has an order writer, which questions it needs asked,
// its default extension ("KPC", "IKM", "P01", "CFD", "TXT"; empty without
// a writer) and the save dialog's filter in Qt's syntax.
bool HasHBOrderWriter(const QString& formatCode);
QString HBOrderExtension(const QString& formatCode);
QString HBOrderFileFilter(const QString& formatCode);
// The proposed file name: "ddmm" of Today, the order's number as stored,
// "." and the extension (25030007.KPC).
QString HBOrderFileName(const QString& formatCode, const QString& doklCislo, const QDate& today);

// An amount in whole hellers, rounded to hundredths first.
qint64 Hellers(double amount);

// Why the order cannot be written, empty when it can: the own account and
// every item's account by the one account check (and their bank codes of
// four digits), the variable and specific symbols of at most 10 digits,
// the constant symbol of at most 4 digits, digits only. An item is named
// by its place in the order ("položka 2"). Every writer refuses such an
// order with "Chyba při exportu: %s. Export nebyl proveden." and writes
// nothing.
QString HBOrderRefusal(const THBOrder& order, const std::vector<THBOrderItem>& items);

// An order file read back by the layout of its format (the writers'
// layouts): the own account and bank code, and per item its account, bank
// code, amount, symbols and message; Ok false with the line and reason of
// what does not fit the layout.
struct THBOrderFileContent {
    bool Ok = false;
    QString Message;
    int Line = 0;
    THBOrder Order;  // BaUcet, KodBanky (as far as the format carries them)
    std::vector<THBOrderItem> Items;
};
THBOrderFileContent ReadOrderFile(const QString& formatCode, const QByteArray& bytes);

}  // namespace pelorn::documents::bankfiles
