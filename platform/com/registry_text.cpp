#include "platform/com/registry_text.h"

namespace talven::com {

namespace {

bool sameKey(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

RegistryText::RegistryText(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    QStringList split = text.split(QLatin1Char('\n'));
    // A final line break ends the last line; it does not begin another.
    if (split.last().isEmpty()) {
        split.removeLast();
    }
    QString section;
    for (const QString& line : split) {
        lines_.append(parse(line, section));
        section = lines_.last().section;
    }
}

RegistryText::Line RegistryText::parse(const QString& text, const QString& section) {
    Line line;
    line.text = text;
    line.section = section;
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
        line.header = true;
        line.section = trimmed.mid(1, trimmed.size() - 2).trimmed();
        return line;
    }
    if (section.isEmpty() || trimmed.startsWith(QLatin1Char(';')) ||
        trimmed.startsWith(QLatin1Char('#'))) {
        return line;
    }
    // A line of a file written with CR LF line ends keeps its CR in the text, not in the data.
    const QString body = text.endsWith(QLatin1Char('\r')) ? text.chopped(1) : text;
    const qsizetype equals = body.indexOf(QLatin1Char('='));
    const QString name = equals > 0 ? body.left(equals).trimmed() : QString();
    if (!name.isEmpty()) {
        line.value = true;
        line.name = name;
        line.data = body.mid(equals + 1);
    }
    return line;
}

qsizetype RegistryText::find(const QString& key, const QString& name) const {
    for (qsizetype i = lines_.size() - 1; i >= 0; --i) {
        const Line& line = lines_[i];
        if (line.value && sameKey(line.section, key) && sameKey(line.name, name)) {
            return i;
        }
    }
    return -1;
}

std::optional<QString> RegistryText::value(const QString& key, const QString& name) const {
    const qsizetype found = find(key, name);
    if (found < 0) {
        return std::nullopt;
    }
    return lines_[found].data;
}

void RegistryText::setValue(const QString& key, const QString& name, const QString& data) {
    const qsizetype found = find(key, name);
    if (found >= 0) {
        // The name keeps the spelling it has in the file.
        Line& line = lines_[found];
        line.text = line.name + QLatin1Char('=') + data;
        line.data = data;
        return;
    }
    // After the last line of the key's section that is not blank.
    qsizetype after = -1;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        if (sameKey(lines_[i].section, key) && !lines_[i].text.trimmed().isEmpty()) {
            after = i;
        }
    }
    if (after < 0) {
        if (!lines_.isEmpty() && !lines_.last().text.trimmed().isEmpty()) {
            lines_.append(parse(QString(), lines_.last().section));
        }
        lines_.append(parse(QLatin1Char('[') + key + QLatin1Char(']'), QString()));
        after = lines_.size() - 1;
    }
    lines_.insert(after + 1, parse(name + QLatin1Char('=') + data, key));
}

void RegistryText::removeValue(const QString& key, const QString& name) {
    bool removed = false;
    for (qsizetype i = lines_.size() - 1; i >= 0; --i) {
        const Line& line = lines_[i];
        if (line.value && sameKey(line.section, key) && sameKey(line.name, name)) {
            lines_.removeAt(i);
            removed = true;
        }
    }
    if (!removed) {
        return;
    }
    // A header of this key with nothing but blank lines under it goes, with those lines.
    for (qsizetype i = lines_.size() - 1; i >= 0; --i) {
        if (!lines_[i].header || !sameKey(lines_[i].section, key)) {
            continue;
        }
        qsizetype end = i + 1;
        while (end < lines_.size() && !lines_[end].header && lines_[end].text.trimmed().isEmpty()) {
            ++end;
        }
        if (end == lines_.size() || lines_[end].header) {
            // The blank lines that set the section apart go with it: those under it, and at
            // the end of the text those before it.
            qsizetype begin = i;
            while (end == lines_.size() && begin > 0 && !lines_[begin - 1].header &&
                   lines_[begin - 1].text.trimmed().isEmpty()) {
                --begin;
            }
            lines_.remove(begin, end - begin);
            i = begin;
        }
    }
    rebuildSections();
}

// Removing a header moves the lines under it into the section before; keeps what each line
// belongs to true to the text.
void RegistryText::rebuildSections() {
    QString section;
    for (Line& line : lines_) {
        line = parse(line.text, section);
        section = line.section;
    }
}

QString RegistryText::text() const {
    QString joined;
    for (const Line& line : lines_) {
        joined += line.text;
        joined += QLatin1Char('\n');
    }
    return joined;
}

} // namespace talven::com
