#pragma once

#include "assets/data/QJPlanQuestions.h"

namespace pelorn::assets {

// The questions of an accounting plan asked in the program's value dialog
// (OK and Storno).
class TFormUcPlanQuestions : public TUcPlanQuestions {
public:
    bool AskDate(const QString& caption, const QString& label, QDate& value) override;
    bool AskInteger(const QString& caption, const QString& label, int& value) override;
};

}  // namespace pelorn::assets
