#include "foundation/FExIniFiles.h"

#include "foundation/FDateUtils.h"
#include "foundation/FStrUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QtDebug>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace pelorn {

namespace {

// UTF-8 when the bytes are valid UTF-8 (a byte-order mark is dropped),
// windows-1250 otherwise.
QString decodeSettingsFile(const QByteArray& Bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(Bytes);
    if (utf8.hasError())
        return DecodeWindows1250(Bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

bool sameName(const QString& A, const QString& B) { return QString::compare(A, B, Qt::CaseInsensitive) == 0; }

// The key name of a line: the text before its first "=", empty without one.
QString keyOf(const QString& Line)
{
    const qsizetype eq = Line.indexOf(u'=');
    return eq < 0 ? QString() : Line.left(eq);
}

bool hasLineBreak(const QString& S) { return S.contains(u'\n') || S.contains(u'\r'); }

// The long form of a path: working from the root, each component that does not
// exist as written but exists in another case is replaced by the name the
// folder listing gives it; the first component that cannot be found ends the
// conversion.
QString longForm(const QString& AbsolutePath)
{
    const QStringList parts = AbsolutePath.split(u'/');
    QString result;
    qsizetype i = 1;  // parts[0] is the empty text before the root "/"
    for (; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const QString folder = result.isEmpty() ? QStringLiteral("/") : result;
        QString found;
        if (QFileInfo::exists(folder + u'/' + part) || part.isEmpty()) {
            found = part;
        } else {
            const QStringList entries = QDir(folder).entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            for (const QString& entry : entries) {
                if (sameName(entry, part)) {
                    found = entry;
                    break;
                }
            }
        }
        if (found.isNull())
            break;
        result += u'/' + found;
    }
    for (; i < parts.size(); ++i)
        result += u'/' + parts[i];
    return result.isEmpty() ? QStringLiteral("/") : result;
}

QString normaliseFileName(const QString& FileName)
{
    QString name = FileName.isEmpty() ? QStringLiteral("WIN.INI") : FileName;
    if (!name.contains(u'/'))
        name = IniDefaultFolder() + u'/' + name;
    return longForm(QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(name)));
}

}  // namespace

// The shared image of one settings file.
class TUniqueIniFile {
public:
    struct Section {
        QString name;
        QStringList lines;
    };

    explicit TUniqueIniFile(const QString& FileName) : fileName(FileName) { load(); }

    Section* find(const QString& Name)
    {
        for (Section& s : sections)
            if (sameName(s.name, Name))
                return &s;
        return nullptr;
    }
    const Section* find(const QString& Name) const { return const_cast<TUniqueIniFile*>(this)->find(Name); }

    Section& findOrAdd(const QString& Name)
    {
        if (Section* s = find(Name))
            return *s;
        sections.push_back(Section{Name, {}});
        return sections.back();
    }

    // Index of the first line named Ident, -1 when none.
    static qsizetype keyIndex(const Section& S, const QString& Ident)
    {
        for (qsizetype i = 0; i < S.lines.size(); ++i) {
            const qsizetype eq = S.lines[i].indexOf(u'=');
            if (eq >= 0 && sameName(QStringView(S.lines[i]).left(eq).toString(), Ident))
                return i;
        }
        return -1;
    }

    void write()
    {
        QString text;
        for (const QString& line : headerLines)
            text += line + u'\n';
        bool first = true;
        for (const Section& s : sections) {
            if (!first)
                text += u'\n';
            first = false;
            text += u'[' + s.name + QStringLiteral("]\n");
            for (const QString& line : s.lines)
                text += line + u'\n';
        }
        writeReplacing(text.toUtf8());
        dirty = false;
    }

    const QString fileName;
    QStringList headerLines;
    std::vector<Section> sections;
    bool dirty = false;
    int refCount = 0;

private:
    // A settings file is read through no link and only up to this size: a
    // larger one is no settings file of the program.
    static constexpr qint64 kMaxSettingsFileSize = 16 * 1024 * 1024;

    [[noreturn]] void refuseLink() const
    {
        throw EIniFileError(
            QStringLiteral("Soubor nastavení %1 je symbolický odkaz; program jej nepoužije.").arg(fileName));
    }

    // The whole file; empty when it does not exist.
    QByteArray readWhole() const
    {
        const QByteArray path = QFile::encodeName(fileName);
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                return {};
            if (errno == ELOOP)
                refuseLink();
            throw EIniFileError(QStringLiteral("Soubor nastavení %1 nelze přečíst: %2")
                                    .arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            throw EIniFileError(QStringLiteral("Soubor nastavení %1 nelze přečíst: není to soubor.").arg(fileName));
        }
        QFile file;
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            throw EIniFileError(
                QStringLiteral("Soubor nastavení %1 nelze přečíst: %2").arg(fileName, file.errorString()));
        }
        if (file.size() > kMaxSettingsFileSize)
            throw EIniFileError(
                QStringLiteral("Soubor nastavení %1 je příliš velký (%2 bajtů).").arg(fileName).arg(file.size()));
        // Read as long as the file is (a read of the largest size allowed
        // would reserve that much memory for every small file), and on to
        // the limit only when the file grew meanwhile.
        const qint64 size = file.size();
        QByteArray bytes = file.read(size + 1);
        if (bytes.size() > size)
            bytes += file.read(kMaxSettingsFileSize + 1 - bytes.size());
        if (bytes.size() > kMaxSettingsFileSize)
            throw EIniFileError(QStringLiteral("Soubor nastavení %1 je příliš velký.").arg(fileName));
        return bytes;
    }

    // The new content goes to an exclusively created file in the same folder,
    // which then takes the name by rename: the old file is replaced whole or
    // not at all, and a link in its place is refused, never written through.
    void writeReplacing(const QByteArray& bytes)
    {
        const QByteArray path = QFile::encodeName(fileName);
        struct stat old {};
        const bool exists = ::lstat(path.constData(), &old) == 0;
        if (exists && S_ISLNK(old.st_mode))
            refuseLink();
        const QFileInfo info(fileName);
        QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
        if (!temp.open())
            fail(temp.errorString());
        if (temp.write(bytes) != bytes.size() || !temp.flush())
            fail(temp.errorString());
        mode_t mode = 0;
        if (exists) {
            mode = old.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(temp.handle(), mode) != 0 || ::fsync(temp.handle()) != 0)
            fail(QString::fromLocal8Bit(std::strerror(errno)));
        temp.close();
        if (::rename(QFile::encodeName(temp.fileName()).constData(), path.constData()) != 0)
            fail(QString::fromLocal8Bit(std::strerror(errno)));
        temp.setAutoRemove(false);
    }

    [[noreturn]] void fail(const QString& why) const
    {
        throw EIniFileError(QStringLiteral("Soubor nastavení %1 nelze zapsat: %2").arg(fileName, why));
    }

    void load()
    {
        const QString text = decodeSettingsFile(readWhole());
        // Lines end with CR LF, LF or a lone CR.
        static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
        QStringList lines = text.split(lineEnd);
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        Section* current = nullptr;
        for (const QString& line : lines) {
            if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
                current = &findOrAdd(line.mid(1, line.size() - 2));
            } else if (!current) {
                headerLines << line;
            } else if (!line.isEmpty()) {
                current->lines << line;
            }
        }
    }
};

namespace {

// The live images, in creation order. GUI thread only.
std::vector<TUniqueIniFile*>& registry()
{
    static std::vector<TUniqueIniFile*> images;
    return images;
}

// A header line is "[", the name and "]": any name without a line break reads
// back as itself, brackets included.
void checkSectionName(const QString& Section)
{
    if (hasLineBreak(Section))
        throw EIniFileError(QStringLiteral("Název sekce „%1“ v souboru nastavení nesmí obsahovat konec řádku.")
                                .arg(ToSingleLine(Section)));
}

// A key line is the name, "=" and the value: a name with "=" would be read as
// a shorter name, and a line beginning with "[" and ending with "]" as a
// section header.
void checkKeyName(const QString& Ident)
{
    if (hasLineBreak(Ident) || Ident.contains(u'=') || Ident.startsWith(u'['))
        throw EIniFileError(
            QStringLiteral("Název klíče „%1“ v souboru nastavení nesmí obsahovat = ani konec řádku a nesmí začínat [.")
                .arg(ToSingleLine(Ident)));
}

void checkValue(const QString& Section, const QString& Ident, const QString& Value)
{
    if (hasLineBreak(Value))
        throw EIniFileError(
            QStringLiteral("Hodnotu klíče „%1“ v sekci „%2“ nelze uložit do souboru nastavení: obsahuje konec řádku.")
                .arg(Ident, Section));
}

// The number texts of the float format: optional sign, digits with an
// optional decimal comma, optional exponent; blanks around.
bool readCommaFloat(const QString& Text, double& Value)
{
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+(,\\d*)?|,\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!re.match(Text).hasMatch())
        return false;
    QString t = Text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    Value = t.toDouble(&ok);
    return ok;
}

}  // namespace

QString IniDefaultFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (folder.isEmpty())
        throw EIniFileError(QStringLiteral("Nelze zjistit složku s nastavením programu."));
    return folder;
}

TExIniFile::TExIniFile(const QString& FileName)
{
    const QString name = normaliseFileName(FileName);
    auto& images = registry();
    for (TUniqueIniFile* image : images) {
        if (image->fileName == name) {
            m_image = image;
            ++m_image->refCount;
            return;
        }
    }
    m_image = new TUniqueIniFile(name);
    m_image->refCount = 1;
    images.push_back(m_image);
}

TExIniFile::~TExIniFile()
{
    if (--m_image->refCount > 0)
        return;
    auto& images = registry();
    images.erase(std::find(images.begin(), images.end(), m_image));
    if (m_image->dirty) {
        try {
            m_image->write();
        } catch (const Exception& e) {
            qWarning().noquote() << e.message();
        }
    }
    delete m_image;
}

void TExIniFile::UpdateFile() { m_image->write(); }

QString TExIniFile::GetFileName() const { return m_image->fileName; }

QString TExIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const
{
    const TUniqueIniFile::Section* s = m_image->find(Section);
    if (!s)
        return Default;
    const qsizetype i = TUniqueIniFile::keyIndex(*s, Ident);
    if (i < 0)
        return Default;
    const QString value = s->lines[i].mid(s->lines[i].indexOf(u'=') + 1);
    return value.isEmpty() ? Default : value;
}

void TExIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value)
{
    if (Section.isEmpty() && Ident.isEmpty() && Value.isEmpty()) {
        UpdateFile();
        return;
    }
    if (Ident.isEmpty()) {
        if (Section.isEmpty())
            return;
        auto& sections = m_image->sections;
        for (auto it = sections.begin(); it != sections.end(); ++it) {
            if (sameName(it->name, Section)) {
                sections.erase(it);
                m_image->dirty = true;
                return;
            }
        }
        return;
    }
    checkSectionName(Section);
    checkKeyName(Ident);
    checkValue(Section, Ident, Value);
    TUniqueIniFile::Section& s = m_image->findOrAdd(Section);
    const qsizetype i = TUniqueIniFile::keyIndex(s, Ident);
    if (Value.isEmpty()) {
        if (i >= 0)
            s.lines.removeAt(i);
    } else if (i >= 0) {
        s.lines[i] = Ident + u'=' + Value;
    } else {
        s.lines << Ident + u'=' + Value;
    }
    m_image->dirty = true;
}

int TExIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) const
{
    int value = 0;
    return TryStrToInt(ReadString(Section, Ident, QString()), value) ? value : Default;
}

void TExIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value)
{
    WriteString(Section, Ident, QString::number(Value));
}

bool TExIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) const
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TExIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TExIniFile::ReadFloat(const QString& Section, const QString& Ident, double Default) const
{
    double value = 0;
    return readCommaFloat(ReadString(Section, Ident, QString()), value) ? value : Default;
}

QDate TExIniFile::ReadDate(const QString& Section, const QString& Ident, const QDate& Default) const
{
    QDate value;
    return TryStrToDate(ReadString(Section, Ident, QString()), value) ? value : Default;
}

QTime TExIniFile::ReadTime(const QString& Section, const QString& Ident, const QTime& Default) const
{
    QTime value;
    return TryStrToTime(ReadString(Section, Ident, QString()), value) ? value : Default;
}

QDateTime TExIniFile::ReadDateTime(const QString& Section, const QString& Ident, const QDateTime& Default) const
{
    QDateTime value;
    return TryStrToDateTime(ReadString(Section, Ident, QString()), value) ? value : Default;
}

void TExIniFile::WriteFloat(const QString& Section, const QString& Ident, double Value)
{
    WriteString(Section, Ident, FloatToStrGeneral(Value, u','));
}

void TExIniFile::WriteDate(const QString& Section, const QString& Ident, const QDate& Value)
{
    WriteString(Section, Ident, Value.toString(QStringLiteral("dd.MM.yyyy")));
}

void TExIniFile::WriteTime(const QString& Section, const QString& Ident, const QTime& Value)
{
    WriteString(Section, Ident, Value.toString(QStringLiteral("HH:mm:ss")));
}

void TExIniFile::WriteDateTime(const QString& Section, const QString& Ident, const QDateTime& Value)
{
    WriteString(Section, Ident, Value.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
}

bool TExIniFile::ValueExists(const QString& Section, const QString& Ident) const
{
    QStringList names;
    ReadSection(Section, names);
    for (const QString& name : names)
        if (sameName(name, Ident))
            return true;
    return false;
}

void TExIniFile::ReadSection(const QString& Section, QStringList& Strings) const
{
    Strings.clear();
    if (const TUniqueIniFile::Section* s = m_image->find(Section))
        for (const QString& line : s->lines)
            Strings << keyOf(line);
}

void TExIniFile::ReadSections(QStringList& Strings) const
{
    Strings.clear();
    for (const TUniqueIniFile::Section& s : m_image->sections)
        Strings << s.name;
}

void TExIniFile::ReadSectionValues(const QString& Section, QStringList& Strings) const
{
    Strings.clear();
    if (const TUniqueIniFile::Section* s = m_image->find(Section))
        Strings = s->lines;
}

void TExIniFile::EraseSection(const QString& Section)
{
    if (Section.isEmpty()) {
        // The section with the empty name ("[]"); WriteString reads an empty
        // Section and Ident as the request to write the file.
        auto& sections = m_image->sections;
        for (auto it = sections.begin(); it != sections.end(); ++it) {
            if (it->name.isEmpty()) {
                sections.erase(it);
                m_image->dirty = true;
                return;
            }
        }
        return;
    }
    WriteString(Section, QString(), QString());
}

void TExIniFile::DeleteKey(const QString& Section, const QString& Ident) { WriteString(Section, Ident, QString()); }

}  // namespace pelorn
