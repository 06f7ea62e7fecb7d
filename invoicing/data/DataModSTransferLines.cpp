// The receiving side of a transfer line of a stock document: the item
// chosen in the receiving warehouse fills its text, price, unit, type and
// account; its unit sets the factor and the price; its type gives the
// receipt's movement type, whose name follows. Lines that are not
// transfers are left alone.
#include "invoicing/data/DataModS.h"

#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "warehouse/data/QSRecord.h"

namespace pelorn::invoicing {

using dataset::TDataSet;
using dataset::TField;
using namespace Qt::Literals::StringLiterals;

namespace {

QString LineText(TDataSet& line, const QString& name) { return line.FieldByName(name)->AsString(); }
bool LineFlag(TDataSet& line, const QString& name) { return line.FieldByName(name)->AsBoolean(); }

}  // namespace

void TdmS::InstallSklOperTransferRules()
{
    TFTable& p = taSklOperP;
    dataset::TDataSetNotifyEvent previous = p.AfterOpen;
    p.AfterOpen = [this, previous](TDataSet& ds) {
        if (previous)
            previous(ds);
        ds.FieldByName(u"PolozkaSkladuP"_s)->OnChange = [this](TField& f) { TransferItemPChanged(*f.DataSet()); };
        ds.FieldByName(u"JednotkaP"_s)->OnChange = [this](TField& f) { TransferUnitPChanged(*f.DataSet()); };
        ds.FieldByName(u"TypPolozkyP"_s)->OnChange = [this](TField& f) {
            TDataSet& line = *f.DataSet();
            if (!LineFlag(line, u"Prevod"_s) || LineFlag(line, u"Inventura"_s))
                return;
            QString typ;
            SklParTypPohybu(true, f.AsString(), true, false, typ);
            line.FieldByName(u"PohybP"_s)->SetValue(typ);
        };
        ds.FieldByName(u"PohybP"_s)->OnChange = [this](TField& f) {
            TDataSet& line = *f.DataSet();
            if (!LineFlag(line, u"Prevod"_s) || !Ledger().IsFirmaOpen())
                return;
            warehouse::TSRecord typ;
            if (ReadTypPohybuRecord(f.AsString(), typ))
                line.FieldByName(u"NazevPohybuP"_s)->SetValue(typ.Text(u"Nazev"_s));
        };
    };
}

void TdmS::TransferItemPChanged(TDataSet& line)
{
    if (!LineFlag(line, u"Prevod"_s) || !Ledger().IsFirmaOpen())
        return;
    warehouse::TSRecord item;
    if (!ReadCenikRecord(LineText(line, u"SkladP"_s), LineText(line, u"PolozkaSkladuP"_s), item))
        return;
    line.FieldByName(u"TextP"_s)->SetValue(item.Text(u"Nazev"_s));
    const double price = item.Float(u"SkladovaCena"_s);
    line.FieldByName(u"JednCenaP"_s)->SetAsFloat(price != 0 ? price : line.FieldByName(u"JednCena"_s)->AsFloat());
    // The stock price is a base unit's: the unit rule below starts from a
    // factor of 1, not from the factor of the item chosen before.
    line.FieldByName(u"ZaklJednVJednP"_s)->SetAsFloat(1.0);
    line.FieldByName(u"JednotkaP"_s)->SetValue(item.Text(u"Jednotka"_s));
    line.FieldByName(u"TypPolozkyP"_s)->SetValue(item.Text(u"TypPolozky"_s));
    QString metoda;
    GetSklParMetodaSkladu(metoda);
    if (IsPU() && metoda == u"A"_s)
        line.FieldByName(u"UcetMDP"_s)->SetValue(item.Text(u"Ucet"_s));
    else
        line.FieldByName(u"UcetMDP"_s)->Clear();
}

void TdmS::TransferUnitPChanged(TDataSet& line)
{
    if (!LineFlag(line, u"Prevod"_s))
        return;
    warehouse::TSRecord units;
    GetCenikJednotky(LineText(line, u"SkladP"_s), LineText(line, u"PolozkaSkladuP"_s), units);
    const QString jednotka = LineText(line, u"JednotkaP"_s);
    double factor = 1.0;
    if (jednotka == units.Text(u"Jednotka1"_s) && units.Float(u"MnozstviJ1"_s) > 0)
        factor = units.Float(u"MnozstviJ1"_s);
    else if (jednotka == units.Text(u"Jednotka2"_s) && units.Float(u"MnozstviJ2"_s) > 0)
        factor = units.Float(u"MnozstviJ2"_s);
    // Back to the base unit over any positive old factor (a unit of half a
    // base unit comes back to the same price), then into the new unit.
    const double oldFactor = line.FieldByName(u"ZaklJednVJednP"_s)->AsFloat();
    double price = line.FieldByName(u"JednCenaP"_s)->AsFloat();
    if (oldFactor > 0)
        price /= oldFactor;
    line.FieldByName(u"ZaklJednVJednP"_s)->SetAsFloat(factor);
    line.FieldByName(u"JednCenaP"_s)->SetAsFloat(price * factor);
}

}  // namespace pelorn::invoicing
