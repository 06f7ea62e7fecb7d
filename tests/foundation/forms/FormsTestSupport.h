#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace pelorn::test {

// The application object of the window tests; created once.
inline void EnsureApp()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "pelorn_foundation_forms_tests";
        static char* argv[] = {name, nullptr};
        // Kept for the whole run: destroying it after the static objects of Qt
        // crashes.
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
    }
}

// Calls Act with the modal widget of type T as soon as one is shown (polled
// from the event loop of the modal widget itself).
template <typename T>
void WhenModalShown(std::function<void(T*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* widget = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(widget);
        }
    });
    timer->start();
}

}  // namespace pelorn::test
