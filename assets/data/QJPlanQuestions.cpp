/*
 * Works out the start date and the year count for an accounting plan by reading the current card
 * and, for method D, asking through the questions interface. Other methods return true without a
 * question.
 */
#include "assets/data/QJPlanQuestions.h"

#include "assets/data/DataModJ.h"
#include "data/QGRegisters.h"
#include "platform/dataset/TField.h"

namespace pelorn::assets {

using namespace Qt::Literals::StringLiterals;

bool AskUcPlanStart(TdmJ& module, TUcPlanQuestions& questions, TUcPlanStart& out)
{
    TFTable& card = module.taMajetek;
    const auto field = [&card](const QString& name) { return card.FieldByName(name); };
    out = TUcPlanStart();
    out.Start = field(u"DatumZarazeni"_s)->AsDate();
    if (field(u"ZpusobUcOdepisovani"_s)->AsString() != u"D"_s)
        return true;
    const QString caption = u"Zadejte"_s;
    QDate start = out.Start;
    if (!questions.AskDate(caption, u"Datum zahájení účetního odepisování"_s, start))
        return false;
    // A cancel of the next question leaves this new date in out.
    out.Start = start;
    const int proposal =
        field(u"Typ"_s)->AsString() == u"D"_s
            ? 2
            : data::GetOdpSazbyDoba(field(u"OdpisovaSkupina"_s)->AsString(), field(u"ZvyseniSazProc"_s)->AsInteger(),
                                    field(u"DatumZarazeni"_s)->AsDate());
    int years = proposal;
    if (!questions.AskInteger(caption, u"Počet let pro odepisování"_s, years))
        return false;
    // With a proposal of 5, an answer of 0 or -3 gives 5, while 1 and above stand.
    out.PocetDilu = years < 1 ? proposal : years;
    return true;
}

}  // namespace pelorn::assets
