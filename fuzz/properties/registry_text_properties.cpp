#include "fuzz/properties/properties.h"

#include "platform/com/registry_text.h"

namespace talven::fuzz {

namespace {

QStringList linesOf(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// Whether after is before with one line replaced in place (replacing), or with one to three
// lines put in at one place.
bool onlyChangedAtOnePlace(const QStringList& before, const QStringList& after, bool replacing) {
    qsizetype first = 0;
    while (first < before.size() && first < after.size() && before[first] == after[first]) {
        ++first;
    }
    const qsizetype added = after.size() - before.size();
    if (replacing) {
        return added == 0 &&
               (first == before.size() || before.mid(first + 1) == after.mid(first + 1));
    }
    return added >= 1 && added <= 3 && before.mid(first) == after.mid(first + added);
}

// Whether the lines of kept all stay, in order and byte for byte, among the lines of all; the
// other lines of all are put in extra.
bool keptInOrder(const QStringList& kept, const QStringList& all, QStringList& extra) {
    qsizetype k = 0;
    for (const QString& line : all) {
        if (k < kept.size() && line == kept[k]) {
            ++k;
        } else {
            extra.append(line);
        }
    }
    return k == kept.size();
}

// What the registry writer lets through: keys and names on one line, a name without "=" that
// is not read as a comment or a section, a key without "]".
bool writable(const QString& key, const QString& name, const QString& data) {
    const auto breaksLine = [](const QString& text) {
        return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    };
    return !key.trimmed().isEmpty() && key == key.trimmed() && !key.contains(QLatin1Char(']')) &&
           !breaksLine(key) && !breaksLine(name) && !breaksLine(data) &&
           !name.trimmed().isEmpty() && name == name.trimmed() &&
           !name.contains(QLatin1Char('=')) && !name.startsWith(QLatin1Char(';')) &&
           !name.startsWith(QLatin1Char('#')) && !name.startsWith(QLatin1Char('['));
}

} // namespace

// The input is the file's text, then after NUL bytes a key, a value name and the data to set.
// Read and written back unchanged, the text stays byte for byte (a final line break added);
// a value set reads back, from the text written, as set, with every other line kept as it
// was; a value removed reads back as missing, and only its lines, the emptied section's header
// and the blank lines around it go.
Verdict checkRegistryText(const QByteArray& input) {
    const QStringList fields = fieldsOf(input, 4);
    const QString& file = fields[0];
    const QString key =
        fields[1].isEmpty() ? QStringLiteral("CLSID\\{X}\\InprocServer32") : fields[1];
    const QString name = fields[2].isEmpty() ? QStringLiteral("@") : fields[2];
    const QString& data = fields[3];
    Verdict verdict;

    const com::RegistryText read(file);
    const QString unchanged = read.text();
    if (unchanged != file && unchanged != file + QLatin1Char('\n')) {
        verdict.problem = QStringLiteral("the text written back is not the text read");
        return verdict;
    }
    const std::optional<QString> before = read.value(key, name);
    verdict.outcome = before ? QStringLiteral("had the value") : QStringLiteral("had no value");
    if (!writable(key, name, data)) {
        verdict.outcome += QStringLiteral(", not writable");
        return verdict;
    }

    com::RegistryText set(file);
    set.setValue(key, name, data);
    const QString afterSet = set.text();
    const com::RegistryText reread(afterSet);
    if (reread.value(key, name) != data || set.value(key, name) != data) {
        verdict.problem = QStringLiteral("a value set does not read back as set");
    } else if (!onlyChangedAtOnePlace(linesOf(unchanged), linesOf(afterSet), before.has_value())) {
        verdict.problem = QStringLiteral("setting a value changed lines it did not touch");
    }
    if (!verdict.problem.isEmpty()) {
        return verdict;
    }

    com::RegistryText removed(afterSet);
    removed.removeValue(key, name);
    const QString afterRemove = removed.text();
    QStringList extra;
    if (com::RegistryText(afterRemove).value(key, name) || removed.value(key, name)) {
        verdict.problem = QStringLiteral("a value removed still reads back");
    } else if (!keptInOrder(linesOf(afterRemove), linesOf(afterSet), extra)) {
        verdict.problem = QStringLiteral("removing a value changed lines it did not remove");
    } else {
        for (const QString& line : extra) {
            const QString trimmed = line.trimmed();
            const bool header =
                trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']')) &&
                trimmed.mid(1, trimmed.size() - 2).trimmed().compare(key, Qt::CaseInsensitive) == 0;
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            const bool value =
                equals > 0 && line.left(equals).trimmed().compare(name, Qt::CaseInsensitive) == 0;
            if (!trimmed.isEmpty() && !header && !value) {
                verdict.problem = QStringLiteral("removing a value removed another line");
                break;
            }
        }
    }
    return verdict;
}

} // namespace talven::fuzz
