/*
 * Checks how outside programs are started and how their failures reach the user. Processes really
 * run: small system tools and a shell script written by the fixture, so exit codes and arguments
 * are seen from the child's side. TRecordingMsgBoxes collects the message boxes and has to exist
 * before the call under test. The web and mail tests compare the addresses and argument lists that
 * are built, and those that would start an installed desktop helper skip themselves.
 */
#include "foundation/FExtPrograms.h"

#include "foundation/SystemTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace pelorn {
namespace {

using test::TRecordingMsgBoxes;

TEST(ProcessRunner, ExitStatusAndCodeAreChecked)
{
    const TRunResult ok = RunProgramAndWait(QStringLiteral("/bin/true"), {});
    EXPECT_TRUE(ok.Succeeded());
    EXPECT_EQ(ok.ExitCode, 0);
    EXPECT_TRUE(ok.ErrorText.isEmpty());

    // A program that ran to its end with a nonzero code counts as started and finished but not as
    // succeeded, and ErrorText is filled in for it too.
    const TRunResult failed = RunProgramAndWait(QStringLiteral("/bin/false"), {});
    EXPECT_TRUE(failed.Started);
    EXPECT_TRUE(failed.Finished);
    EXPECT_FALSE(failed.Succeeded());
    EXPECT_EQ(failed.ExitCode, 1);
    EXPECT_EQ(failed.ErrorText, QStringLiteral("Program skončil s kódem 1."));

    const TRunResult missing = RunProgramAndWait(QStringLiteral("/nonexistent/program"), {});
    EXPECT_FALSE(missing.Started);
    EXPECT_FALSE(missing.Succeeded());
    EXPECT_FALSE(missing.ErrorText.isEmpty());

    // The shell sends signal 9 to itself, as $$ is its own process id. An end by signal is
    // reported as a crash, separate from an exit code.
    const TRunResult killed =
        RunProgramAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("kill -9 $$")});
    EXPECT_TRUE(killed.Crashed);
    EXPECT_FALSE(killed.Succeeded());

    // The limit is 200 milliseconds against a sleep of ten seconds, so the call has to return with
    // Finished false instead of waiting for the program.
    const TRunResult slow = RunProgramAndWait(QStringLiteral("/bin/sleep"), {QStringLiteral("10")}, QString(), 200);
    EXPECT_FALSE(slow.Finished);
    EXPECT_FALSE(slow.Succeeded());
}

// A "DUdoz" in a folder with blanks that writes its arguments, one a line,
// and ends with the code given in the folder's file "code".
class DUdozProgram : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs with a
    // half-made script.
    void SetUp() override
    {
        // The blank in "Program Files" is deliberate: the program's own path has to survive it as
        // well as the arguments.
        programDir = tmp.filePath("Program Files/Pelorn");
        ASSERT_TRUE(QDir().mkpath(programDir));
        QFile script(programDir + "/DUdoz");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // "$@" in quotes passes each argument on whole, so one line in "args" means one argument.
        // The file is written anew on each run, next to the script, whatever the working folder
        // is.
        script.write(
            "#!/bin/sh\n"
            "dir=$(dirname \"$0\")\n"
            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$dir/args\"\n"
            "exit $(cat \"$dir/code\")\n");
        // Closing puts the buffered text on disk, and Linux may refuse to run a file that is still
        // open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SetExitCode(0);
    }
    // The script reads the number at the end of each run, so a test can change the outcome between
    // SetUp and the call without touching the script.
    void SetExitCode(int code)
    {
        QFile f(programDir + "/code");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(code));
    }
    // Empty when the script has not run at all, so comparing with real arguments also proves that
    // it was started.
    QString Arguments()
    {
        QFile f(programDir + "/args");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir tmp;
    QString programDir;
};

TEST_F(DUdozProgram, DataPathWithBlanksAndQuotesIsOneArgument)
{
    TRecordingMsgBoxes boxes;
    // Quotes, a semicolon and $HOME would be split, run or expanded if the command went through a
    // shell. The text must reach the program unchanged as a single argument.
    const QString data = QStringLiteral("/data/Firma \"Nová\" a 'stará'; rm -rf $HOME/x");
    EXPECT_TRUE(RunDUdozAndWait(programDir, QString(), data, -1, -1, QString()));
    // One line only: the two -1 values and the empty strings add no arguments of their own.
    EXPECT_EQ(Arguments(), data + "\n");
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(DUdozProgram, FailureIsReportedNotSuccess)
{
    SetExitCode(3);
    TRecordingMsgBoxes boxes;
    EXPECT_FALSE(RunDUdozAndWait(programDir, QString(), QStringLiteral("/data/a b"), 0, 0, QStringLiteral("Převod")));
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Flags, MB_OK + MB_ICONERROR);
    // The command in the message puts quotes around parts with blanks. The parts in the second
    // case below have none and appear bare.
    EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("Chyba v provedení programu \"%1/DUdoz\" \"/data/a b\"\n"
                                                  "Program skončil s kódem 3.")
                                       .arg(programDir));

    // Emptied so that the next count covers only the second failure, where the program cannot be
    // started at all. Its reason is not compared, just the first line.
    boxes.Boxes.clear();
    EXPECT_FALSE(RunDUdozAndWait(tmp.filePath("missing"), QString(), QStringLiteral("/data"), 0, 0, QString()));
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(boxes.Boxes[0].Text.startsWith(
        QStringLiteral("Chyba v provedení programu %1/DUdoz /data\n").arg(tmp.filePath("missing"))));
}

TEST(WebPages, OnlyHttpHttpsAndMailtoOpen)
{
    const std::pair<const char*, const char*> cases[] = {
        {"www.pelorn.cz", "http://www.pelorn.cz"},
        {"HTTPS://www.pelorn.cz/podpora", "https://www.pelorn.cz/podpora"},
        {"http://www.pelorn.cz", "http://www.pelorn.cz"},
        {"  Http://x.cz/a?b=c  ", "http://x.cz/a?b=c"},
        {"localhost:8080/stav", "http://localhost:8080/stav"},
        {"mailto:podpora@pelorn.cz", "mailto:podpora@pelorn.cz"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"smb://server/share", ""},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        const QUrl url = WebPageUrl(QString::fromUtf8(in));
        // An invalid address is turned into an empty string, so refused and accepted rows go
        // through the same comparison.
        EXPECT_EQ(url.isValid() ? url.toString() : QString(), QString::fromUtf8(out)) << in;
    }
}

TEST(WebPages, RefusedAddressIsReported)
{
    TRecordingMsgBoxes boxes;
    EXPECT_FALSE(OpenWebPage(QStringLiteral("file:///etc/passwd")));
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("Adresu file:///etc/passwd nelze otevřít."));
}

TEST(Mail, MessageIsEncodedIntoTheAddressAndArguments)
{
    // Compared in encoded form, since the "&" in the subject must become %26; left bare it would
    // start a new field. The line break in the body becomes %0D%0A.
    EXPECT_EQ(QString::fromUtf8(MailtoUrl(QStringLiteral("podpora@pelorn.cz"), QStringLiteral("Dotaz & přání"),
                                          QStringLiteral("Řádek 1\r\nŘádek 2"))
                                    .toEncoded()),
              QStringLiteral("mailto:podpora@pelorn.cz?subject=Dotaz%20%26%20p%C5%99%C3%A1n%C3%AD"
                             "&body=%C5%98%C3%A1dek%201%0D%0A%C5%98%C3%A1dek%202"));
    QTemporaryDir tmp;
    // The attachment's name starts with "-", but its full path does not, so it cannot be taken for
    // an option. The file is never created: this function only builds the list. Empty subject and
    // body leave no "?" in the address.
    const QStringList args =
        XdgEmailArguments(QStringLiteral("a@b.cz"), QString(), QString(), {tmp.filePath("-protokol.rtf")});
    EXPECT_EQ(args, (QStringList{QStringLiteral("--attach"), tmp.filePath("-protokol.rtf"),
                                 QStringLiteral("mailto:a@b.cz")}));
}

TEST(Mail, RefusesBadAddressesAndMissingAttachments)
{
    QString error;
    // A recipient that looks like a command option is refused as an address. The next call would
    // smuggle a second recipient in after "?", and the third has a good address but a file that
    // does not exist.
    EXPECT_FALSE(SendMapiMail(QStringLiteral("--attach=/etc/shadow"), QString(), QString(), {}, true, error));
    EXPECT_EQ(error, QStringLiteral("Adresa příjemce --attach=/etc/shadow není platná e-mailová adresa."));
    EXPECT_FALSE(SendMapiMail(QStringLiteral("a@b.cz?cc=x@y.cz"), QString(), QString(), {}, true, error));
    EXPECT_FALSE(SendMapiMail(QStringLiteral("a@b.cz"), QString(), QString(), {QStringLiteral("/nonexistent/f.rtf")},
                              true, error));
    EXPECT_EQ(error, QStringLiteral("Příloha /nonexistent/f.rtf neexistuje."));
}

TEST(Mail, AttachmentsThatCannotBeHandedOverAreSaidSo)
{
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty())
        GTEST_SKIP() << "xdg-email is installed here; the message would really be handed over";
    QTemporaryDir tmp;
    QFile f(tmp.filePath("protokol.rtf"));
    // The file has to exist, even if empty; otherwise the call would stop at the missing
    // attachment and not reach the message tested here.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QString error;
    // A mailto address has no standard way to carry files, so without xdg-email the message is not
    // sent and the error names the attachments left behind.
    EXPECT_FALSE(SendMapiMail(QStringLiteral("podpora@pelorn.cz"), QStringLiteral("Protokol"), QString(),
                              {tmp.filePath("protokol.rtf")}, true, error));
    EXPECT_EQ(error, QStringLiteral("Zprávu s přílohami nelze předat poštovnímu programu, protože v systému "
                                    "chybí program xdg-email. Zpráva nebyla odeslána. Přílohy: %1")
                         .arg(tmp.filePath("protokol.rtf")));
}

// Without the desktop's helper programs nothing pretends to have worked.
TEST(DesktopHelpers, MissingHelpersAreReportedPlainly)
{
    // One installed helper is enough to skip the whole test, because GTEST_SKIP returns from it at
    // once.
    for (const char* helper : {"xdg-open", "xdg-email", "xdg-mime", "gnome-control-center", "systemsettings",
                               "xfce4-display-settings", "lxqt-config-monitor", "arandr"})
        if (!QStandardPaths::findExecutable(QString::fromUtf8(helper)).isEmpty())
            GTEST_SKIP() << helper << " is installed here; it would really be started";
    TRecordingMsgBoxes boxes;
    EXPECT_FALSE(OpenWebPage(QStringLiteral("www.pelorn.cz")));
    EXPECT_FALSE(ShowDisplaySettings());
    // The boxes are kept in the order of the calls: the web page first, then the display settings.
    ASSERT_EQ(boxes.Boxes.size(), 2u);
    EXPECT_EQ(boxes.Boxes[0].Text,
              QStringLiteral("Adresu www.pelorn.cz nelze otevřít: v systému není program xdg-open."));
    EXPECT_EQ(boxes.Boxes[1].Text,
              QStringLiteral("Nastavení obrazovky nelze otevřít: v systému není program pro nastavení obrazovky."));
    QString error;
    // Without attachments xdg-open could have served as well, so the message names both programs,
    // unlike the one for a mail with files.
    EXPECT_FALSE(
        SendMapiMail(QStringLiteral("podpora@pelorn.cz"), QString(), QStringLiteral("Zpráva"), {}, true, error));
    EXPECT_EQ(error, QStringLiteral(
                         "Zprávu nelze předat poštovnímu programu: v systému není program xdg-email ani xdg-open."));
    EXPECT_EQ(GetMailClientPath(), QString());
}

TEST(Mail, ClientPathFromCommand)
{
    // A quoted command gives the text between the quotes, blanks included, and an unquoted one
    // ends at the first blank: "evolution %U" gives "evolution". If the closing quote is missing,
    // the rest of the line is taken.
    const std::pair<const char*, const char*> cases[] = {
        {"\"/opt/Mail Program/bin/mail\" -compose %u", "/opt/Mail Program/bin/mail"},
        {"/usr/bin/thunderbird -compose %u", "/usr/bin/thunderbird"},
        {"evolution %U", "evolution"},
        {"claws-mail", "claws-mail"},
        {"\"/unterminated path", "/unterminated path"},
    };
    for (const auto& [command, path] : cases)
        EXPECT_EQ(MailClientPathFromCommand(QString::fromUtf8(command)), QString::fromUtf8(path)) << command;
}

}  // namespace
}  // namespace pelorn
