/*
 * Connects the report code, which knows only abstract questions and step walks, to actual windows.
 * One object answers each question with a modal dialog and reports whether the user confirmed it;
 * another drives a walk step by step from the progress window. Both are single static objects
 * whose addresses are handed over on installation and withdrawn by setting null pointers. The
 * calls block until the window closes, so references passed in by the caller stay valid
 * throughout.
 */
#include "reports/forms/QRepDialogs.h"

#include "foundation/FMsgBoxes.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "foundation/forms/FStdCtrls.h"
#include "framework/QFAskStrAndMemo.h"
#include "framework/QFAskValue.h"
#include "framework/QFMsgList.h"
#include "framework/QFProgress.h"

#include <QPlainTextEdit>

#include <algorithm>
#include <limits>

namespace pelorn::reports {

namespace {

using shell::TDlgButton;

const shell::TDlgButtons kOkStorno = {TDlgButton::OK, TDlgButton::Cancel};

bool IsOk(int result) { return result == shell::TDlgButtonResult(TDlgButton::OK); }

class TFormReportQuestions : public TReportQuestions {
public:
    bool AskDateTime(const QString& caption, const QString& label, QDateTime& value) override
    {
        QDate date = value.date();
        const int r = shell::AskValueDate(caption, kOkStorno, TDlgButton::OK, TDlgButton::Cancel, label, date);
        // The dialog handles the date alone, so the original time of day is put back: 5.3. 14:30
        // changed to 7.3. stays at 14:30.
        value = QDateTime(date, value.time());
        return IsOk(r);
    }
    bool AskInteger(const QString& caption, const QString& label, int& value) override
    {
        return IsOk(shell::AskValueInt(caption, kOkStorno, TDlgButton::OK, TDlgButton::Cancel, label, value));
    }
    bool AskText(const QString& caption, const QString& label, QString& value, int extraWidth) override
    {
        return IsOk(shell::AskValueStr(caption, kOkStorno, TDlgButton::OK, TDlgButton::Cancel, label, value, -1, -1,
                                       extraWidth));
    }
    bool AskTwoDates(const QString& caption, const QString& label1, QDateTime& value1, const QString& label2,
                     QDateTime& value2) override
    {
        QDate d1 = value1.date(), d2 = value2.date();
        const int r =
            shell::AskValueDatePair(caption, kOkStorno, TDlgButton::OK, TDlgButton::Cancel, label1, d1, label2, d2);
        value1 = QDateTime(d1, value1.time());
        value2 = QDateTime(d2, value2.time());
        return IsOk(r);
    }
    bool PickLine(const QString& caption, const QStringList& lines, QString& chosen) override
    {
        int index = 0;
        const int r = shell::ShowMsgListOkCancel(caption, lines, index);
        // The index is checked against the list, so OK on an empty list returns true with an empty
        // text. Callers have to expect that besides the false of a cancelled choice.
        chosen = IsOk(r) && index >= 0 && index < lines.size() ? lines.at(index) : QString();
        return IsOk(r);
    }
    bool AskYesNo(const QString& caption, const QString& text) override
    {
        return MsgBoxQuestion(caption, text, MB_YESNO) == IDYES;
    }
    bool AskRequest(QString& subject, QString& body) override
    {
        shell::TfmAskStrAndMemo dialog;
        dialog.feStr->setText(subject);
        dialog.Memo->setPlainText(body);
        // With the subject already filled in, typing starts in the body.
        if (!subject.isEmpty())
            dialog.Memo->setFocus();
        // Cancelling returns before the assignments below, so the caller's subject and body stay
        // as they were.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        subject = dialog.feStr->text();
        body = dialog.Memo->toPlainText();
        return true;
    }
};

// Walks under the progress window; the window counts in int.
class TProgressStepRunner : public TStepRunner {
public:
    bool Run(TStepWalk& walk) override
    {
        // A walk with nothing left to do counts as finished, and no window appears.
        if (walk.Maximum <= walk.Counter)
            return true;
        shell::TfmProgress form;
        // Limits 64-bit counts to what the window can hold: 3000000000 becomes 2147483647. Only
        // the upper end is limited.
        const auto clamp = [](std::int64_t v) {
            return int(std::min<std::int64_t>(v, std::numeric_limits<int>::max()));
        };
        form.Prepare(
            walk.Caption, walk.Action, clamp(walk.Maximum),
            [&walk, clamp](int& counter, int& max, shell::TfmProgress&, void*) {
                // The window's counter is copied into the walk before the step and back after it,
                // so a step may advance by more than one. The maximum is read again too, as a step
                // may find more work or less. A false from the step is passed on to the window.
                walk.Counter = counter;
                const bool go = walk.Step(walk);
                counter = clamp(walk.Counter);
                max = clamp(walk.Maximum);
                return go;
            },
            nullptr, 100);
        return form.exec() == 1;
    }
};

TFormReportQuestions& Questions()
{
    // Created on first use and kept until the process ends, so the installed pointer does not
    // dangle and installing again hands over the same object.
    static TFormReportQuestions questions;
    return questions;
}

TProgressStepRunner& Runner()
{
    static TProgressStepRunner runner;
    return runner;
}

}  // namespace

void InstallReportDialogs()
{
    SetReportQuestions(&Questions());
    SetStepRunner(&Runner());
}

void UninstallReportDialogs()
{
    SetReportQuestions(nullptr);
    SetStepRunner(nullptr);
}

}  // namespace pelorn::reports
