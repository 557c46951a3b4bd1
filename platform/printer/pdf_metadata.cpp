#include "platform/printer/pdf_metadata.h"

namespace talven::toolkit {

namespace {

// Text as XML character data: characters XML cannot carry (control characters, unpaired
// surrogates, U+FFFE and U+FFFF) become a space or a replacement character, markup is escaped.
QString xmlText(const QString& text) {
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            clean.append(c);
            clean.append(text.at(++i));
        } else if (c.isSurrogate() || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
            clean.append(QChar::ReplacementCharacter);
        } else if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') {
            clean.append(u' ');
        } else {
            clean.append(c);
        }
    }
    // An XML reader turns a carriage return into a line feed unless it is written as a
    // reference.
    return clean.toHtmlEscaped().replace(QLatin1Char('\r'), QLatin1String("&#13;"));
}

// An XMP date with the offset from UTC, to the second.
QString xmpDate(const QDateTime& time) {
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

QString languageAlternative(const QString& text) {
    return QStringLiteral("<rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt>")
        .arg(xmlText(text));
}

QString list(const char* kind, const QStringList& items) {
    QString entries;
    for (const QString& item : items) {
        entries += QStringLiteral("<rdf:li>%1</rdf:li>").arg(xmlText(item));
    }
    return QStringLiteral("<rdf:%1>%2</rdf:%1>").arg(QLatin1String(kind), entries);
}

} // namespace

QByteArray pdfaXmpPacket(const DocumentInfo& info, const QDateTime& created,
                         const QString& creatorTool, const QString& producer) {
    QString dublinCore = QStringLiteral("<dc:format>application/pdf</dc:format>");
    dublinCore += QStringLiteral("<dc:title>%1</dc:title>").arg(languageAlternative(info.title));
    if (!info.author.isEmpty()) {
        dublinCore += QStringLiteral("<dc:creator>%1</dc:creator>").arg(list("Seq", {info.author}));
    }
    if (!info.subject.isEmpty()) {
        dublinCore += QStringLiteral("<dc:description>%1</dc:description>")
                          .arg(languageAlternative(info.subject));
    }
    if (!info.keywords.isEmpty()) {
        dublinCore += QStringLiteral("<dc:subject>%1</dc:subject>").arg(list("Bag", info.keywords));
    }
    if (info.describedDate.isValid()) {
        // A date of the records carries no zone: it is the local time they were written in.
        dublinCore += QStringLiteral("<dc:date>%1</dc:date>")
                          .arg(list("Seq", {info.describedDate.toString(Qt::ISODate)}));
    }
    // The version of the record the page shows, in the version field PDF/A already knows.
    const QString mediaManagement =
        info.version.isEmpty()
            ? QString()
            : QStringLiteral("<rdf:Description rdf:about=\"\" "
                             "xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\">"
                             "<xmpMM:VersionID>%1</xmpMM:VersionID></rdf:Description>\n")
                  .arg(xmlText(info.version));
    const QString when = xmpDate(created);
    const QString packet =
        QStringLiteral(
            "<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
            "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
            "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
            "%1</rdf:Description>\n"
            "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
            "<xmp:CreatorTool>%2</xmp:CreatorTool><xmp:CreateDate>%3</xmp:CreateDate>"
            "<xmp:ModifyDate>%3</xmp:ModifyDate><xmp:MetadataDate>%3</xmp:MetadataDate>"
            "</rdf:Description>\n"
            "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">"
            "<pdf:Producer>%4</pdf:Producer></rdf:Description>\n%5"
            "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">"
            "<pdfaid:part>1</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>"
            "</rdf:Description>\n"
            "</rdf:RDF>\n"
            "</x:xmpmeta>\n"
            "<?xpacket end=\"w\"?>")
            .arg(dublinCore, xmlText(creatorTool), when, xmlText(producer), mediaManagement);
    return packet.toUtf8();
}

} // namespace talven::toolkit
