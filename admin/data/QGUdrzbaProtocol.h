#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The protocol of data maintenance: its lines as the run writes them (text,
// colour, weight), the result classification of an item or a whole run, and
// the protocol saved as an RTF document that word processors open (colours
// and bold kept, every character written as a Unicode escape where it is
// not plain ASCII).
namespace pelorn::admin {

class TUdrzbaItem;
struct TUdrzbaOptions;

enum class TProtocolColor { Text, Red, Blue, Green };

// The HTML colour of a protocol line ("#rrggbb"); null for plain text.
const char* HtmlColor(TProtocolColor color);

struct TProtocolLine {
    QString Text;
    TProtocolColor Color = TProtocolColor::Text;
    bool Bold = false;
    bool operator==(const TProtocolLine&) const = default;
};

class TUdrzbaProtocol {
public:
    void Clear() { m_lines.clear(); }
    void Add(const QString& text, TProtocolColor color = TProtocolColor::Text, bool bold = false);
    const std::vector<TProtocolLine>& Lines() const { return m_lines; }
    QString PlainText() const;
    QString Html() const;
    // The RTF document of the lines (7-bit text).
    QByteArray Rtf() const;
    // Lines read back from an RTF document written by Rtf(); null for any
    // other text.
    static std::optional<TUdrzbaProtocol> FromRtf(const QByteArray& rtf);

private:
    std::vector<TProtocolLine> m_lines;
};

// The separator line: 41 dashes.
QString ProtocolSeparator();
// "  " + label padded with spaces to 45 characters + " " + "ano"/"ne".
QString ProtocolOptionLine(const QString& label, bool value);

// The classification of a result for the item list and the summary.
struct TUdrzbaResult {
    int Icon = -1;  // 0 exclamation, 1 ok, 2 one-way, 3 user abort, 4 running, 5 fixed error, 6 warning; -1 none
    QString ShortText;
    QString Description;  // ends with "." when not empty
    QString Hint;         // ends with "." when not empty
    bool Bad = false;
};
TUdrzbaResult ClassifyResult(int state, int tableLevel, int dataLevel, int warnings, int errors, int critical,
                             bool reportWarnings);
TUdrzbaResult ClassifyItem(const TUdrzbaItem& item, bool reportWarnings);

// Writes an item's protocol as its events arrive: the protocol part of the
// progress window, usable without it.
class TUdrzbaProtocolWriter {
public:
    explicit TUdrzbaProtocolWriter(TUdrzbaProtocol& protocol) : m_protocol(protocol) {}

    // Binds the item's protocol events to this writer (the events a window
    // needs beyond the protocol it binds itself and calls the methods below).
    void Bind(TUdrzbaItem& item);

    void ItemBegin(const TUdrzbaItem& item);
    void TablePhaseBegin();
    void TableBegin(const QString& folder);
    void TableFile(const TUdrzbaItem& item, const QString& fileName);
    void Message(const QString& tableFile, const QString& text);
    void TablePhaseEnd();
    void DataPhaseBegin();
    void StepEnd(const TUdrzbaItem& item, const QStringList& warnings, const QStringList& errors,
                 const QStringList& critical);
    void DataPhaseEnd();
    void ItemEnd(const TUdrzbaItem& item, bool reportWarnings);

    // Warnings are reported (the main window's option); true by default.
    bool ReportWarnings = true;

private:
    TUdrzbaProtocol& m_protocol;
    QString m_lastFile;
};

// Saves the protocol as RTF into the work folder under "Protokol o udrzbe
// dat <caption>.RTF" (a free name) and remembers it in the item's
// ProtocolFileName; false (and an empty name) when it cannot be written.
bool SaveProtocol(TUdrzbaItem& item, const TUdrzbaProtocol& protocol, const QString& workDir);
// Writes the protocol as RTF to a file of the user's choice (through a
// temporary file renamed into place); false when it cannot be written.
bool WriteProtocolFile(const TUdrzbaProtocol& protocol, const QString& fileName);

}  // namespace pelorn::admin
