#pragma once

#include <QByteArray>
#include <QString>

namespace talven::data {

inline constexpr int adTypeBinary = 1;
inline constexpr int adModeUnknown = 0;
inline constexpr int adOpenStreamUnspecified = -1;
inline constexpr int adSaveCreateOverWrite = 2;
inline constexpr int adReadAll = -1;

// A binary stream: bytes in memory, written to and loaded from files. Paths are built with
// backslashes as the old system did; the os layer turns them into native ones.
class Stream {
public:
    int Type = adTypeBinary;

    // Opens the stream empty.
    void Open();
    void Write(const QByteArray& bytes);
    // Writes the whole stream to the file, replacing it. Throws "Write to file failed." with the
    // file and the system's reason.
    void SaveToFile(const QString& path, int options = adSaveCreateOverWrite);
    // Replaces the stream's content with the file's. Throws "File could not be opened.".
    void LoadFromFile(const QString& path);
    // The whole content (adReadAll) or at most count bytes from the current position.
    QByteArray Read(qsizetype count = adReadAll);
    void Close();

private:
    void requireOpen() const;

    QByteArray bytes_;
    qsizetype position_ = 0;
    bool open_ = false;
};

} // namespace talven::data
