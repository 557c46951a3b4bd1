/*
 * Builds document details from fuzz bytes, has the PDF metadata packet written from them, and
 * reads that packet back with Qt's XML reader. The texts found are compared with the input after
 * the replacements XML forces on it, so the expected side is computed here independently of the
 * writer. Each property is compared as a whole list, which means a missing, repeated or reordered
 * entry counts as a problem just as a wrong text does.
 */
#include "fuzz/properties/properties.h"

#include "platform/printer/pdf_metadata.h"

#include <QXmlStreamReader>

namespace talven::fuzz {

namespace {

// The text as the packet can carry it: characters XML cannot hold replaced, a control
// character by a space, an unpaired surrogate or a non-character by the replacement character.
QString carried(const QString& text) {
    QString kept;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Pairs are tested first, since the next branch would replace each half of a valid one.
        // The second half is consumed here by advancing i.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            kept += c;
            kept += text[++i];
        } else if (c.isSurrogate() || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
            // A carriage return is expected back unchanged. XML readers turn a raw one into a line
            // feed, so the packet has to hold it as a character reference.
            kept += QChar(QChar::ReplacementCharacter);
        } else if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') {
            kept += u' ';
        } else {
            kept += c;
        }
    }
    return kept;
}

struct Packet {
    QStringList title, creator, description, subject, creatorTool, producer;
};

// The texts of the packet's properties, by the element that holds them.
Packet parse(const QByteArray& xml, QString& error) {
    Packet packet;
    QXmlStreamReader reader(xml);
    // The names of the elements now open, outermost first.
    QStringList path;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            path.append(reader.qualifiedName().toString());
            QStringList* into = nullptr;
            const QString& element = path.last();
            // Two levels above the current element, because a list container stands between: for
            // dc:title, rdf:Alt, rdf:li the size is 3 and index 0 gives dc:title.
            const QString parent = path.size() >= 3 ? path[path.size() - 3] : QString();
            if (element == QLatin1String("rdf:li")) {
                into = parent == QLatin1String("dc:title")         ? &packet.title
                       : parent == QLatin1String("dc:creator")     ? &packet.creator
                       : parent == QLatin1String("dc:description") ? &packet.description
                       : parent == QLatin1String("dc:subject")     ? &packet.subject
                                                                   : nullptr;
            } else if (element == QLatin1String("xmp:CreatorTool")) {
                into = &packet.creatorTool;
            } else if (element == QLatin1String("pdf:Producer")) {
                into = &packet.producer;
            }
            if (into) {
                into->append(reader.readElementText());
                // readElementText has already consumed the end tag, so the branch below never sees
                // it. Without this removal every later parent lookup would be off by one level.
                path.removeLast();
            }
        } else if (reader.isEndElement()) {
            path.removeLast();
        }
    }
    if (reader.hasError()) {
        error = reader.errorString();
    }
    return packet;
}

QStringList carriedAll(const QStringList& texts) {
    QStringList kept;
    for (const QString& text : texts) {
        kept.append(carried(text));
    }
    return kept;
}

QStringList present(const QString& text) {
    // An empty text is expected to leave its property out altogether, not to give one empty entry.
    return text.isEmpty() ? QStringList() : QStringList{carried(text)};
}

} // namespace

// Any title, author, subject, keywords, creator tool and producer: the packet parses as XML
// and gives each text back, as far as XML can carry its characters.
Verdict checkPdfMetadata(const QByteArray& input) {
    const QStringList fields = fieldsOf(input, 6);
    toolkit::DocumentInfo info;
    info.title = fields[0];
    info.author = fields[1];
    info.subject = fields[2];
    if (!fields[5].isEmpty()) {
        // The last field keeps its NUL bytes, so they can separate keywords: "a", NUL, NUL, "b"
        // gives three, the middle one empty. An empty field is skipped because splitting it would
        // give one empty keyword instead of none.
        info.keywords = fields[5].split(QChar(0));
    }
    // Both dates are constants, and no check below looks at them.
    info.describedDate = QDateTime(QDate(2026, 12, 24), QTime(10, 15));
    const QDateTime created(QDate(2026, 12, 24), QTime(11, 0), Qt::OffsetFromUTC, 3600);
    const QByteArray xml = toolkit::pdfaXmpPacket(info, created, fields[3], fields[4]);
    Verdict verdict{QStringLiteral("well-formed"), {}};
    QString error;
    const Packet packet = parse(xml, error);
    // Tested first, since after a parse error the lists hold only what was read before it.
    if (!error.isEmpty()) {
        // Unlike author and subject, the title is expected even when empty, as one empty entry;
        // the same goes for creator tool and producer.
        verdict.problem = QStringLiteral("the packet is not XML: ") + error;
    } else if (packet.title != QStringList{carried(info.title)}) {
        verdict.problem = QStringLiteral("the title does not come back");
    } else if (packet.creator != present(info.author)) {
        verdict.problem = QStringLiteral("the author does not come back");
    } else if (packet.description != present(info.subject)) {
        verdict.problem = QStringLiteral("the subject does not come back");
    } else if (packet.subject != carriedAll(info.keywords)) {
        verdict.problem = QStringLiteral("the keywords do not come back");
    } else if (packet.creatorTool != QStringList{carried(fields[3])} ||
               packet.producer != QStringList{carried(fields[4])}) {
        verdict.problem = QStringLiteral("the creator tool or producer does not come back");
    }
    return verdict;
}

} // namespace talven::fuzz
