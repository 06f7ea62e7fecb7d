#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <vector>

namespace pelorn::db {
class Database;
class Statement;
}  // namespace pelorn::db

namespace pelorn::scenario::test {

// One rule of the books that the stored data break: the rule, the document
// and the account it was found on, what the documents make the books hold
// and what they hold.
struct TBooksFinding {
    QString Check;
    QString Document;
    QString Account;
    QString Expected;
    QString Found;
    // "<check>: document <d>, account <a>: expected <e>, found <f>" (parts
    // without a value left out).
    QString Text() const;
};

// The books of a double-entry VAT payer checked against its documents by
// plain SQL on the company's shared database, without any of the program's
// modules: each document's journal lines against its total, its VAT and the
// account of its series; the receivables and payables against their invoices
// and their payments; the invoices' totals against their items; the
// turnovers of the chart of accounts and of the kinds against the journal;
// the accounts that only invoices or only payments may post to; the dates
// and the texts of the journal. Amounts are compared rounded to hundredths.
//
// The rules it holds the books to:
// - a posted document (mode "A") has journal lines under its series, number
//   and item key whose amounts sum to the document's own-currency total, all
//   of them on the account of its series on the side of its direction (the
//   receivable account of an issued invoice debited, the payable account of
//   a received invoice credited), and whose lines on the VAT accounts sum to
//   its VAT when it processes VAT and to nothing otherwise; advance and
//   proforma invoices, documents not posted and items of summary documents'
//   headers have no lines, and no line belongs to no document;
// - an invoice with items holds the sums of its items: per rate the base and
//   the VAT (the scenario keeps one item per rate, so the sums agree to the
//   haléř), and the whole total;
// - every invoice has its receivable or payable with its amounts, VAT,
//   accounts, symbols and partner; its paid amount is the sum of the
//   payments that name it (cash documents and their items, bank items,
//   internal documents and their items), each counted with its sign against
//   the direction of the paid document, and its payment state follows;
// - the turnovers and opening sides of every account, rolled up to the
//   synthetic account, and the turnover of every kind, are the journal's;
// - revenue accounts (class 6) are posted by issued invoices only; the
//   receivable account of issued invoices is credited, and the payable
//   account of received invoices debited, only by payments naming a paid
//   document; payments of ordinary invoices and credit notes process no VAT
//   (the VAT was the invoice's), and the balance an invoice leaves on its
//   account is its unpaid rest;
// - an issued invoice credits revenue with the bases of its items (a
//   deducted advance's negative base included); once advances are deducted
//   on final invoices, the VAT deducted with them is the VAT processed on
//   those advances' payments; the account of received (given) advances
//   keeps what was paid, less the VAT where the company keeps the VAT on
//   advances on that account; an advance paid with VAT keeps its whole
//   amount on the base line and has its VAT lines on top;
// - no journal line debits and credits one account (but the VAT line of an
//   advance where the account for VAT on advances is the VAT account);
// - every journal line and every document lies in the year of the books;
// - a journal line's text, beyond "DPH", is empty (a document without a
//   text) or has words, and does not end in a dangling comma.
class TBooksAudit {
public:
    TBooksAudit(db::Database& database, int year);

    // Every broken rule, in the order of the rules above.
    std::vector<TBooksFinding> Run();

private:
    struct TLineSum {
        QString UcetMD, UcetD;
        double Celkem = 0;
    };
    struct TPostedDocument {
        QString Agenda;  // the journal's agenda code the document writes
        QString Rada, Cislo;
        int Klic = 0;
        QString Designation;
        double Total = 0;
        bool Vat = false;
        double VatAmount = 0;
        QString SideAccount;  // the account every line must carry, or empty
        bool SideDebit = true;
        bool VatOnTop = false;  // an advance paid with VAT: its VAT lines on top of its total
    };

    // The statement with [Field] and {Table} written as quoted identifiers
    // (a table by the name the database stores it under).
    QString Sql(const QString& text);
    void Each(const QString& text, const QVariantList& values, const std::function<void(db::Statement&)>& row);
    void Add(const QString& check, const QString& document, const QString& account, double expected, double found);
    void Add(const QString& check, const QString& document, const QString& account, const QString& expected,
             const QString& found);

    void LoadRegisters();
    void LoadJournal();
    std::vector<TPostedDocument> PostedDocuments();
    void CheckJournalAgainstDocuments();
    void CheckInvoicesAgainstItems();
    void CheckReceivablesAgainstInvoices();
    void CheckPaidAmounts();
    void CheckTurnovers();
    void CheckAccountRules();
    void CheckAdvances();
    void CheckDates();
    void CheckTexts();

    db::Database& m_db;
    QDate m_yearStart, m_yearEnd;
    std::vector<TBooksFinding> m_findings;
    QStringList m_vatAccounts;
    QMap<QString, QString> m_seriesAccount;  // series -> its account
    QMap<QString, QString> m_seriesAgenda;
    QString m_druhPS;
    QString m_advancesReceived, m_advancesGiven;  // LFIRMA.UcetZalohyPrijate, UcetZalohyPoskytnute
    QStringList m_advanceVatAccounts;             // VAT on received and on given advances (Filler1, Filler2)
    QDate m_monitoredFrom, m_monitoredTo;
    // The journal's lines summed per document item (series, number, key).
    QMap<QString, std::vector<TLineSum>> m_lines;
};

}  // namespace pelorn::scenario::test
