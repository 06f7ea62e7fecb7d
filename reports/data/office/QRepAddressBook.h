#pragma once

#include "reports/data/QRepTypes.h"

#include <QString>
#include <QStringList>

// The reports of the address book (LADRESY) and of the partners'
// additional addresses (LADRADR): lists, label sheets and envelopes, the
// partners with their documents and their open documents, the check of
// every address, the request letter and the power of attorney; and the
// general types 1 (an address list), 2 (the calling window's own dataset)
// and 4 (the company's settings for a power of attorney).
namespace pelorn::reports::office {

inline constexpr int kAddressListType = 1;
inline constexpr int kWindowDatasetType = 2;
inline constexpr int kPowerOfAttorneyCompanyType = 4;
inline constexpr int kLabelsSkipType = 1000;
inline constexpr int kLabelsType = 1001;
inline constexpr int kAddressBookType = 1002;
inline constexpr int kAddressDocumentsType = 1003;
inline constexpr int kAddressCheckType = 1004;
inline constexpr int kRequestLetterType = 1005;
inline constexpr int kPowerOfAttorneyAddressType = 1006;
inline constexpr int kOpenDocumentsByPartnerType = 1007;
inline constexpr int kEnvelopeLabelsSkipType = 1200;
inline constexpr int kEnvelopeLabelsType = 1201;
inline constexpr int kAdditionalAddressesType = 1202;

// The address parts of one label.
struct TLabelAddress {
    QString Nazev, Oddeleni, Titul, KrestniJmeno, Prijmeni, ZaPrijmenim, Ulice, POBox, PSC, Misto, Stat;
};
// The five lines of a label: Nazev; Oddeleni; Titul, KrestniJmeno,
// Prijmeni and ZaPrijmenim; Ulice and POBox; PSC, Misto and Stat. The parts
// of a line are trimmed and joined by single spaces, empty parts left out.
QStringList AddressLabelLines(const TLabelAddress& address);

// 1: "Adresy", the open company's address book (Firma, Nazev, caCeleJmeno
// = Titul and Prijmeni, PSC, Misto, Prijmeni) under the selection. The
// address book is kept per company: it is read from the open company.
bool PrepareAddressListReport(TrppInfo& info);
// 2: the calling window's own dataset, lent to the run (EndPrepare gives
// back its filter, options and position) and filtered by the selection:
// all rows and the table's filter by the selection and the period, marked
// rows by the selection; the current record leaves it unfiltered. False
// without a dataset.
bool PrepareWindowDatasetReport(TrppInfo& info);
// 4: the company's settings (LFIRMA) after the subject of the power of
// attorney was asked; false when the question is cancelled.
bool PreparePowerOfAttorneyCompanyReport(TrppInfo& info);
// 1001 and 1000: the label lines (Poradi, Radek1 to Radek5) of the selected
// addresses in the address window's order (partner code without one);
// 1000 first asks how many labels of the first sheet stay empty (0 to 24,
// not asked while the template is edited) and puts that many empty labels
// first. False when the question is cancelled.
bool PrepareLabelsReport(TrppInfo& info);
bool PrepareLabelsSkipReport(TrppInfo& info);
// 1201 and 1200: the same over the additional addresses: the address
// (Oddeleni, Ulice, PSC, Misto, Stat) of the additional address, the name
// (Nazev, Titul, KrestniJmeno, Prijmeni, ZaPrijmenim) of its partner; an
// additional address has no P.O. box of its own, so line 4 holds its
// street alone.
bool PrepareEnvelopeLabelsReport(TrppInfo& info);
bool PrepareEnvelopeLabelsSkipReport(TrppInfo& info);
// 1002: every column of the selected addresses in the address window's
// order.
bool PrepareAddressBookReport(TrppInfo& info);
// 1003: the selected partners (source name) and, as the main dataset, their
// documents (source name + "P", by the parameter Firma): not cancelled, of
// a type other than "P", issued within the run's period bounds that are
// set, by DokladS.
bool PrepareAddressDocumentsReport(TrppInfo& info);
// 1004: the messages of the address book's checks for every selected
// address (errors "Ch", then warnings "V"; VarSym the partner code,
// FirmaNazev its name, Text the person's name) from a cursor of the run's
// own: the address window's table is not touched. A stopped walk shows
// "Byla přerušena příprava dat" and marks the report incomplete.
bool PrepareAddressCheckReport(TrppInfo& info);
// 1005: asks the request letter (its subject and body, AskRequestLetter),
// then as 1002; the template's memo "MemoZadost" gets the body. False when
// the question is cancelled.
bool PrepareRequestLetterReport(TrppInfo& info);
// 1006: asks the subject of the power of attorney, then as 1002.
bool PreparePowerOfAttorneyAddressReport(TrppInfo& info);
// 1007: the open receivables and payables (unpaid or partly paid, not
// cancelled, not marked settled) of the series selected in the receivables
// window and the selection, by partner and due date; the description reads
// "se splatností od <from> <to>" (with the series line).
bool PrepareOpenDocumentsByPartnerReport(TrppInfo& info);
// 1202: the additional addresses with every column of their partner (the
// partner's address columns named "Adr" + name) in the address window's
// order.
bool PrepareAdditionalAddressesReport(TrppInfo& info);

// Registers the routines by their report types. Called once at start; a
// second call adds nothing.
void RegisterAddressReportTypes();

}  // namespace pelorn::reports::office
