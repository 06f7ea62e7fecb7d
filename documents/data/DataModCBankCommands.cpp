// The bank statements' commands over a whole statement or one item: the
// items converted again at the statement's rate, and the partner's account
// written into the address book.
#include "documents/data/DataModC.h"
#include "documents/data/QCPaymentRules.h"

#include "data/DataModUtils.h"
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"

namespace pelorn::documents {

using dataset::TDataSetState;
using namespace Qt::Literals::StringLiterals;

namespace {

// A closed table counts as not being edited, and an open one counts in any state other than
// browse, so a record being inserted is caught as well as one being changed.
bool Editing(const TFTable& table)
{
    return table.Active() && table.State() != TDataSetState::dsBrowse && table.State() != TDataSetState::dsInactive;
}

QString AdresyEditedText() { return u"V adresáři je rozpracovaný záznam. Uložte jej nejprve."_s; }

QString UnsavedText() { return u"Výpis nebo jeho položka se právě upravuje. Uložte nejprve rozpracovaný záznam."_s; }

// Why the user may not change the current record of Table (of the rights
// of Entity), or nothing.
QString EditRefusalText(int entity, const TFTable& table)
{
    // Without a current user there is no object to ask about the record, so the text comes from
    // the static form, for the right to edit all.
    if (!data::CurrentUser)
        return data::TBoUser::RefusalText(data::RightEditAll, entity);
    return data::CurrentUser->EditRefusal(entity, table).Message();
}

// The partner's address-book record made current, the address book opened
// when it was closed (Opened); the reason when the user may not change it,
// or it is missing.
QString LocateAdresy(TFTable& adresy, const QString& firma, bool& opened)
{
    // Set before the opening and the search, so the caller knows to close the table again even
    // when the firm is missing or the change is refused.
    opened = !adresy.Active();
    if (opened)
        adresy.Open();
    if (!adresy.Locate(u"Firma"_s, firma))
        return u"Firma %1 není v adresáři."_s.arg(firma);
    // The right is checked on the table's current record, so this must follow the successful
    // Locate. An empty text tells the caller to go on.
    return EditRefusalText(data::EntityAdresar, adresy);
}

}  // namespace

// Copies the statement's two rate fields to each item, has ConvertBankaPAmount work out the
// amounts and posts the item, all in one transaction. On false, errorText holds the reason.
bool TdmC::RecalcBankaRateAndAmounts(QString& errorText)
{
    errorText.clear();
    if (!IsFirmaOpen() || !taBanka.Active() || taBanka.IsEmpty()) {
        errorText = u"Není vybrán žádný bankovní výpis."_s;
        return false;
    }
    if (const QString refusal = EditRefusalText(data::EntityBanka, taBanka); !refusal.isEmpty()) {
        errorText = refusal;
        return false;
    }
    // The loop moves through the items and a failure cancels the current edit, so values still
    // being typed would be mixed in or lost.
    if (Editing(taBanka) || Editing(taBankaP)) {
        errorText = UnsavedText();
        return false;
    }
    ledger::TdmL& l = *ledger::dmL;
    // With a company Mena of CZK, a series kept in CZK stops here and one kept in EUR goes on.
    // With PouzitCiziMeny off, every series stops.
    if (!l.FirmaBool(u"PouzitCiziMeny"_s) ||
        payments::SeriesCurrency(taBanka.FieldByName(u"DoklRada"_s)->AsString()) == l.FirmaString(u"Mena"_s)) {
        errorText = u"Výpis je veden v domácí měně, kurz ani částky není třeba přepočítat."_s;
        return false;
    }
    if (!taBankaP.Active() || taBankaP.IsEmpty()) {
        errorText = u"Výpis nemá žádnou položku."_s;
        return false;
    }
    const QVariant kurz = taBanka.FieldByName(u"Kurz"_s)->Value();
    const QVariant kurzMn = taBanka.FieldByName(u"KurzMn"_s)->Value();
    // The loop leaves the cursor past the last item; this key brings it back to the item the user
    // stood on.
    const QVariant klic = taBankaP.FieldByName(u"Klic"_s)->Value();
    // A refused or failed item leaves the whole statement as it was, and
    // the buffers show what is stored.
    const auto undo = [this] {
        if (Editing(taBankaP))
            taBankaP.Cancel();
        taBankaP.Refresh();
        taBanka.Refresh();
    };
    db::Database& database = SharedDb();
    try {
        // The commit comes only after the last item: if the third of five is refused, the first
        // two are not kept either.
        auto tx = database.begin();
        for (taBankaP.First(); !taBankaP.Eof(); taBankaP.Next()) {
            taBankaP.Edit();
            taBankaP.FieldByName(u"KurzMn"_s)->SetValue(kurzMn);
            taBankaP.FieldByName(u"Kurz"_s)->SetValue(kurz);
            // The conversion is given no rate, so both fields are set on the item beforehand. When
            // it fails, the item is still in edit and undo has to cancel it.
            if (!ConvertBankaPAmount(&errorText)) {
                undo();
                return false;
            }
            data::PostWithoutConfirmation(taBankaP);
        }
        tx.commit();
    } catch (const dataset::EAbort&) {
        undo();
        // A reason already given is kept; the general sentence only fills an empty one.
        if (errorText.isEmpty())
            errorText = u"Přepočet položek výpisu byl odmítnut, výpis zůstal beze změny."_s;
        return false;
    } catch (const std::exception& e) {
        undo();
        errorText = QString::fromUtf8(e.what());
        return false;
    }
    taBanka.Refresh();
    taBankaP.Locate(u"Klic"_s, klic);
    return true;
}

// Writes nothing: it gathers the account that AdresyAccountQuestion words and StoreAdresyAccount
// writes, and tries beforehand whether the firm's record can be changed. Later refusals leave the
// account partly or wholly filled, so only the result tells whether it may be used.
bool TdmC::BankaPAccountForAdresy(TAdresyAccount& account, QString& errorText)
{
    account = {};
    errorText.clear();
    if (!IsFirmaOpen() || !taBankaP.Active() || taBankaP.IsEmpty()) {
        errorText = u"Výpis nemá žádnou položku."_s;
        return false;
    }
    account.Firma = taBankaP.FieldByName(u"Firma"_s)->AsString().trimmed();
    account.BaUcet = taBankaP.FieldByName(u"BaUcet"_s)->AsString().trimmed();
    account.KodBanky = taBankaP.FieldByName(u"KodBanky"_s)->AsString().trimmed();
    if (account.Firma.isEmpty()) {
        errorText = u"Položka výpisu nemá vyplněnou firmu, bankovní účet nelze zapsat do adresáře."_s;
        return false;
    }
    if (account.BaUcet.isEmpty()) {
        errorText = u"Položka výpisu nemá vyplněný bankovní účet, do adresáře není co zapsat."_s;
        return false;
    }
    TFTable& adresy = ledger::dmL->taAdresy;
    if (Editing(adresy)) {
        errorText = AdresyEditedText();
        return false;
    }
    bool opened = false;
    errorText = LocateAdresy(adresy, account.Firma, opened);
    // The trial look-up leaves an address book that was closed as it found it.
    if (opened)
        adresy.Close();
    if (!errorText.isEmpty())
        return false;
    return true;
}

QString TdmC::AdresyAccountQuestion(const TAdresyAccount& account)
{
    // Account 123456 with code 9999 reads 123456/9999; without a code it reads 123456, with no
    // slash.
    const QString ucet = account.KodBanky.isEmpty() ? account.BaUcet : account.BaUcet + u'/' + account.KodBanky;
    // Both values go into one arg call, so a firm name that itself contains %2 is not filled in by
    // the account.
    return u"Zapsat firmě %1 do adresáře bankovní účet %2?"_s.arg(account.Firma, ucet);
}

bool TdmC::StoreAdresyAccount(const TAdresyAccount& account, QString& errorText)
{
    errorText.clear();
    TFTable& adresy = ledger::dmL->taAdresy;
    if (Editing(adresy)) {
        errorText = AdresyEditedText();
        return false;
    }
    bool opened = false;
    bool stored = false;
    try {
        // Searched and checked again, as the earlier trial may have closed the table and its
        // cursor may have moved since.
        errorText = LocateAdresy(adresy, account.Firma, opened);
        if (errorText.isEmpty()) {
            adresy.Edit();
            adresy.FieldByName(u"BaUcet"_s)->SetValue(account.BaUcet);
            // An empty code is written too, so the old bank's code does not stay beside the new
            // account.
            adresy.FieldByName(u"KodBanky"_s)->SetValue(account.KodBanky);
            data::PostWithoutConfirmation(adresy);
            // Set last, so an exception from the edit, the fields or the post leaves it false and
            // the record is cancelled below.
            stored = true;
        }
    } catch (const dataset::EAbort&) {
        errorText = u"Bankovní účet nebyl do adresáře zapsán."_s;
    } catch (const std::exception& e) {
        errorText = QString::fromUtf8(e.what());
    }
    // Must come before the close, while the unfinished edit can still be dropped.
    if (!stored && Editing(adresy))
        adresy.Cancel();
    if (opened)
        adresy.Close();
    return stored;
}

}  // namespace pelorn::documents
