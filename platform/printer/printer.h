#pragma once

#include "platform/printer/printer_backend.h"
#include "platform/toolkit/std_picture.h"

#include <QFont>
#include <QString>

#include <memory>

namespace talven::toolkit {

// The Printer object: the system's default printer (or whichever back end is set), in twips
// from the printer's origin. The first output of a page starts its print job; EndDoc ends it
// and sends it.
class PrinterObject {
public:
    PrinterObject();
    ~PrinterObject();

    // Paper width in twips.
    double Width();
    // Width and height of the printable area in twips.
    double ScaleWidth();
    double ScaleHeight();
    QString FontName() const { return fontName_; }
    void setFontName(const QString& name);
    double FontSize() const { return font_.pointSizeF(); }
    void setFontSize(double points);
    float CurrentX() const { return currentX_; }
    float CurrentY() const { return currentY_; }
    void setCurrentX(float x) { currentX_ = x; }
    void setCurrentY(float y) { currentY_ = y; }

    double TextWidth(const QString& text);
    // Height of a line of text in the current font.
    double TextHeight(const QString& text);
    // Prints one item at the print position, then breaks the line: X back to 0, Y one line
    // of the current font lower.
    void Print(const QString& item);
    // Draws the picture stretched to the box.
    void PaintPicture(const StdPicture& picture, float x, float y, float width, float height);
    // What the document of the next print job is (a PDF file keeps it in its metadata); it
    // holds for that job only.
    void setDocumentInfo(const DocumentInfo& info);
    void EndDoc();
    // Drops the page being printed, if any; the print position goes back to the origin.
    void KillDoc();

    // Throws the back end's failure when nothing could be printed now.
    void checkReady();

    // Replaces the back end (dropping any page in progress) and returns the previous one.
    std::unique_ptr<PrinterBackend> setBackend(std::unique_ptr<PrinterBackend> backend);
    PrinterBackend& backend();

private:
    void startJobIfNeeded();

    std::unique_ptr<PrinterBackend> backend_;
    QString fontName_;
    QFont font_;
    float currentX_ = 0;
    float currentY_ = 0;
    bool jobOpen_ = false;
};

// The one Printer object of the process.
PrinterObject& Printer();

} // namespace talven::toolkit
