#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace talven::com {

// The text of the registry file, edited line by line so that everything this editor does not
// touch stays exactly as it was: other programs' values, comments, and lines it cannot read.
// Sections are keys ("[CLSID\{...}\InprocServer32]"), "name=data" lines their values, "@" the
// default value; keys and names compare case-insensitively.
class RegistryText {
public:
    explicit RegistryText(const QString& text = QString());

    std::optional<QString> value(const QString& key, const QString& name) const;
    // Replaces the value's line, or adds one at the end of its key's section (a new section at
    // the end of the text when the key has none).
    void setValue(const QString& key, const QString& name, const QString& data);
    // Removes the value's lines, and the section header of a key left with no lines at all.
    void removeValue(const QString& key, const QString& name);

    QString text() const;

private:
    struct Line {
        QString text;
        QString section; // of the section the line is in; a header's own key
        bool header = false;
        bool value = false;
        QString name;
        QString data;
    };

    static Line parse(const QString& text, const QString& section);
    // The index of the last line holding the value; -1 when there is none.
    qsizetype find(const QString& key, const QString& name) const;
    void rebuildSections();

    QList<Line> lines_;
};

} // namespace talven::com
