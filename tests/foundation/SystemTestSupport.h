#pragma once

#include "foundation/FMsgBoxes.h"

#include <QCoreApplication>
#include <QString>

#include <vector>

namespace pelorn::test {

// The application object the event-driven tests need; created once.
inline void EnsureCoreApp()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "pelorn_foundation_tests";
        static char* argv[] = {name, nullptr};
        // Kept for the whole run, like a program's application object.
        static QCoreApplication* app = new QCoreApplication(argc, argv);
        (void)app;
    }
}

// Answers every box with a chosen button and records what was shown;
// installed for the lifetime of the object.
class TRecordingMsgBoxes : public TMsgBoxHandler {
public:
    struct TBox {
        QString Caption;
        QString Text;
        int Flags;
    };

    explicit TRecordingMsgBoxes(int answer = IDOK) : Answer(answer) { m_previous = SetMsgBoxHandler(this); }
    ~TRecordingMsgBoxes() override { SetMsgBoxHandler(m_previous); }

    int Show(const QString& caption, const QString& text, int flags) override
    {
        Boxes.push_back({caption, text, flags});
        return Answer;
    }
    void BringToFront() override { ++BroughtToFront; }

    int Answer;
    std::vector<TBox> Boxes;
    int BroughtToFront = 0;

private:
    TMsgBoxHandler* m_previous;
};

}  // namespace pelorn::test
