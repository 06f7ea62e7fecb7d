#pragma once

#include "platform/dataset/DataSetTypes.h"

#include <QString>

namespace pelorn::dataset {

// What a refusal asks of the user. A plain refusal (Refused) ends the
// operation; a decision names a question that the save path asks once the
// unit of work has rolled back, and then saves again with the answer
// recorded on the dataset (TDataSet::Decision), so that the rule that
// refused sees it on the retry:
//  - Confirm: "yes" saves again, "no" leaves the record in edit with the
//    user's values and stores nothing (a duplicate number kept on purpose);
//  - Choose: either answer saves again, the rule takes the path the user
//    chose (an offered number taken or not).
enum class TRefusalKind { Refused, Confirm, Choose };

// An expected refusal as a value: a code the program decides on and the
// Czech message the user reads. Rules and business objects answer one; an
// empty refusal (no code) lets the operation go on. Only the windows turn
// a refusal into a message box; tests check its code and its text.
class TRefusal {
public:
    TRefusal() = default;
    TRefusal(QString code, QString message, TRefusalKind kind = TRefusalKind::Refused);

    bool IsRefused() const { return !m_code.isEmpty(); }
    explicit operator bool() const { return IsRefused(); }
    const QString& Code() const { return m_code; }
    const QString& Message() const { return m_message; }
    TRefusalKind Kind() const { return m_kind; }
    // A question for the user rather than a final no: its code names the
    // decision, its message is the question.
    bool IsDecision() const { return IsRefused() && m_kind != TRefusalKind::Refused; }
    bool operator==(const TRefusal&) const = default;

    // A rule inside the unit that needs the user's decision refuses with
    // one of these (Raise) unless the dataset holds the answer already.
    // Caption is the title of the question's box; empty: the table's label.
    static TRefusal Confirm(QString decision, QString question, QString caption = {});
    static TRefusal Choose(QString decision, QString question, QString caption = {});
    const QString& Caption() const { return m_caption; }

    // Raises the refusal as ERefused, for the events of a save, which
    // cannot answer a value; an empty refusal raises nothing.
    void RaiseIfRefused() const;
    [[noreturn]] void Raise() const;

    // "Záznam uzamčen uživatelem %1." with the holder's name, followed by
    // his station in parentheses when it is known. Code "RecordLocked".
    static TRefusal RecordLocked(const QString& user, const QString& station);

private:
    QString m_code;
    QString m_message;
    TRefusalKind m_kind = TRefusalKind::Refused;
    QString m_caption;
};

// The codes the framework's own refusals carry.
inline const QString kRefusalRecordLocked = QStringLiteral("RecordLocked");

// A refusal raised through the events of a dataset. It is a database error
// for every boundary that shows errors, so the window that started the
// operation shows its message; callers that decide on it read its code.
class ERefused : public EDatabaseError {
public:
    explicit ERefused(TRefusal refusal);
    const TRefusal& Refusal() const { return m_refusal; }

private:
    TRefusal m_refusal;
};

}  // namespace pelorn::dataset
