#pragma once

#include <QFile>
#include <QIODevice>
#include <QString>

namespace talven::toolkit {

// A file written through a device that keeps the first write failure (a full disk, a file size
// limit) with the system's reason: a writer that does not check its writes (the PDF writer) can
// then be checked afterwards, and later calls cannot reset the file's own error state.
class CheckedFile : public QIODevice {
public:
    explicit CheckedFile(const QString& path) : file_(path) {}
    ~CheckedFile() override { finish(); }

    // Creates or empties the file; false with problem() set when it cannot.
    bool openForWriting();
    // Writes out what is buffered and closes the file. Empty when every byte reached the file,
    // the first failure's reason otherwise.
    QString finish();
    const QString& problem() const { return problem_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    QFile file_;
    QString problem_;
};

} // namespace talven::toolkit
