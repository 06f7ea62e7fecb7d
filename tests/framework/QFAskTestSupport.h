#pragma once

#include "foundation/FMsgBoxes.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace pelorn::shell::test {

// Runs Action on the next modal window once it is shown (its exec() is
// running); the action answers it by clicking, typing or closing.
void WhenModal(std::function<void(QWidget* modal)> action);

// WhenModal for a window that may not come: the watch ends when the
// returned object goes, so that it never acts on a later test's window (the
// poll outlives the test by seconds).
[[nodiscard]] std::shared_ptr<void> WatchForModal(std::function<void(QWidget* modal)> action);

// Records every message box and answers each with Answer.
class TAnsweringBoxes : public TMsgBoxHandler {
public:
    explicit TAnsweringBoxes(int answer);
    ~TAnsweringBoxes() override;
    int Show(const QString& caption, const QString& text, int flags) override;
    void BringToFront() override {}
    int Answer;
    QStringList Captions;
    QStringList Texts;

private:
    TMsgBoxHandler* m_previous;
};

}  // namespace pelorn::shell::test
