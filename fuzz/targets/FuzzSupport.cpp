#include "FuzzSupport.h"

#include "data/QDbFirma.h"
#include "foundation/FMsgBoxes.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace pelorn::fuzz {

namespace {

// Message boxes of the readers are answered at once.
class SilentBoxes : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString&, int flags) override { return MsgBoxDefaultButton(flags); }
    void BringToFront() override {}
};

}  // namespace

// What every target needs once: an application object (a few readers ask
// for its name or events) and silent message boxes.
void Prepare()
{
    static bool ready = [] {
        static int argc = 1;
        static char name[] = "pelorn_fuzz";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        static SilentBoxes boxes;
        SetMsgBoxHandler(&boxes);
        // The program folder (and with it the work folder a backup is
        // opened in) is a private one.
        static QTemporaryDir program(QDir::tempPath() + QStringLiteral("/pelorn-fuzz-program-XXXXXX"));
        data::SetProgramDir(program.path());
        return true;
    }();
    (void)ready;
}

}  // namespace pelorn::fuzz
