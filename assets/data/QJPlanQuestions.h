#pragma once

#include <QDate>
#include <QString>

namespace pelorn::assets {

class TdmJ;

// The two values an accounting plan of method D needs from the user, asked
// in the dialog "Zadejte". The window implements it with its value dialogs;
// a test answers with values of its own. False: the user cancelled.
class TUcPlanQuestions {
public:
    virtual ~TUcPlanQuestions() = default;
    virtual bool AskDate(const QString& caption, const QString& label, QDate& value) = 0;
    virtual bool AskInteger(const QString& caption, const QString& label, int& value) = 0;
};

// The start date and the number of years of an accounting plan.
struct TUcPlanStart {
    QDate Start;        // the date the rows start from
    int PocetDilu = 0;  // the years of method D; 0 for other methods
};

// What GenUcOdpisy of the current card is to be called with. The start is
// the placing date; for method D the user is asked "Datum zahájení účetního
// odepisování" (proposing the placing date; the answer replaces it) and
// "Počet let pro odepisování" (proposing 2 for a small asset, else the
// period of the card's group, increase and placing date; an answer below 1
// takes the proposal). False when the user cancelled a question.
bool AskUcPlanStart(TdmJ& module, TUcPlanQuestions& questions, TUcPlanStart& out);

}  // namespace pelorn::assets
