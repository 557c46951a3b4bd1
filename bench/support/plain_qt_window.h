/*
 * Builds a dialog of hand-placed Qt widgets and paints two pictures into its canvases. The
 * constructor creates the children at positions given in twips, which px() turns into pixels; each
 * has a Qt parent that deletes it. The pictures come in a separate step: paintTemplates() gets
 * them from picture(), stretches them to the canvas size and has each Raster copy one into its own
 * image, which reaches the screen with the next paint event. Decoded and stretched images are
 * static, so later windows reuse what the first use has prepared.
 */
#pragma once

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

// The editor window as a Qt program would build it directly, without the toolkit layer: the
// same controls with the same captions, fonts, sizes and button pictures, and two black
// 1000 x 752 rasters; in Qt's own colours or in the editor's classic grey. The grey costs a new
// window much: the style keeps the bevels it draws by palette, and every widget of a new window
// with a palette of its own has a new one, so each button is drawn from scratch.
class PlainQtWindow : public QDialog {
public:
    explicit PlainQtWindow(bool classicGrey) {
        setWindowTitle(QStringLiteral("Anatomical Diagram"));
        // This is 999 x 741 pixels. The rasters start at y 72 and are 752 rows high, so the dialog
        // cuts off their lowest 83 rows.
        setFixedSize(px(14985), px(11115));
        QFont standard(QStringLiteral("Arial"));
        standard.setPointSizeF(8.25);
        // Children without a font of their own inherit this one: the commands whose arial flag is
        // false show at 8.25 points, the others at 9.75.
        setFont(standard);
        if (classicGrey) {
            // A copy of the present palette with two roles replaced in every colour group; the
            // other roles stay, and the children inherit the result.
            QPalette classic = palette();
            classic.setColor(QPalette::Window, QColor(212, 208, 200));
            classic.setColor(QPalette::Button, QColor(212, 208, 200));
            setPalette(classic);
        }

        auto* front = new Raster(this);
        front_ = front;
        front->setGeometry(px(60), px(1080), px(15000), px(11280));
        auto* side = new Raster(this);
        side_ = side;
        // Nearly the same place as front, 4 pixels further left. Being hidden, it gets no paint
        // events, but its image can still be painted.
        side->setGeometry(0, px(1080), px(15000), px(11280));
        side->hide();
        for (Raster* canvas : {front, side}) {
            auto* preview = new QWidget(canvas);
            preview->hide();
            auto* label = new QLabel(canvas);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        }

        auto* strip = new QWidget(this);
        strip->setGeometry(0, 0, px(15000), px(1035));
        strip->lower();
        auto* tools = new QLabel(QStringLiteral("Tools"), strip);
        tools->setFont(arial(true));
        tools->setAlignment(Qt::AlignCenter);
        tools->setGeometry(0, 0, px(3525), px(255));

        struct Tool {
            const char* picture;
            double left, width;
            const char* caption;
        };
        const Tool toolButtons[] = {
            {"btnEraser1.bmp", 0, 375, "&E"},   {"btnText1.bmp", 360, 405, "&T"},
            {"btnPencil1.bmp", 750, 375, "&D"}, {"btnLine.bmp", 1110, 375, "&W"},
            {"btnRed1.bmp", 1470, 375, "&R"},   {"btnBlack1.bmp", 1830, 375, "&B"},
        };
        // Neighbours share one pixel column: the first button covers x 0 to 24 and the second
        // starts at 24. The one created later lies on top, so the order of the table shows on
        // screen.
        for (const Tool& tool : toolButtons) {
            auto* button = new QToolButton(strip);
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setText(QString::fromLatin1(tool.caption));
            const QPixmap icon = QPixmap::fromImage(picture(tool.picture));
            button->setIcon(QIcon(icon));
            // The picture's own size, so that the style does not fit the icon to its default icon
            // size.
            button->setIconSize(icon.size());
            button->setFont(arial(false));
            button->setFocusPolicy(Qt::NoFocus);
            button->setGeometry(px(tool.left), px(240), px(tool.width), px(705));
        }

        auto* frame = new QFrame(strip);
        frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
        frame->setGeometry(px(2190), px(180), px(1335), px(765));
        const double dots[8][3] = {{240, 300, 30},  {510, 300, 45}, {750, 300, 60},
                                   {1020, 300, 75}, {210, 540, 90}, {480, 540, 105},
                                   {720, 540, 120}, {990, 540, 135}};
        // Diameters grow from 2 to 9 pixels. The dot at index 3 is the square one and the dot at
        // index 0 the white one.
        for (int i = 0; i < 8; ++i) {
            auto* dot = new Dot(frame, i == 3, i == 0 ? Qt::white : Qt::black);
            dot->setGeometry(px(dots[i][0]), px(dots[i][1]), px(dots[i][2]), px(dots[i][2]));
        }
        // A 17-pixel outline from (26, 12) around the dot at index 1, which starts at (34, 20). It
        // is created after the dots and so lies above them, but a label fills no background and
        // the dot shows through.
        auto* square = new QLabel(frame);
        square->setFrameStyle(QFrame::Box | QFrame::Plain);
        square->setGeometry(px(390), px(180), px(255), px(255));

        struct Command {
            double left, top, width, height;
            const char* caption;
            bool arial;
        };
        // A single & marks the Alt key of a button, && shows one ampersand.
        const Command commands[] = {
            {3630, 300, 1515, 615, "&Clear", true},
            {5130, 300, 1515, 615, "&Front and Back", true},
            {6630, 300, 1515, 615, "&Left and Right", true},
            {8280, 60, 2505, 525, "&Save", true},
            {8280, 570, 2505, 345, "Print Front and Back Views Only", false},
            {10770, 60, 2265, 525, "S&ave Print && Close", true},
            {10770, 570, 2265, 345, "Print Side Views Only", false},
            {13170, 60, 1515, 855, "E&xit", true},
        };
        for (const Command& command : commands) {
            auto* button = new QPushButton(QString::fromLatin1(command.caption), strip);
            if (command.arial) {
                button->setFont(arial(false));
            }
            // In a QDialog a push button is auto-default unless told otherwise, and Enter could
            // then press it.
            button->setAutoDefault(false);
            button->setFocusPolicy(Qt::NoFocus);
            button->setGeometry(px(command.left), px(command.top), px(command.width),
                                px(command.height));
        }
        // One row without a gap: the horizontal place comes to i * 405 twips, so i = 5 gives 2025,
        // or 135 pixels. At y 982 or 984 the buttons lie below the dialog's 741 rows and are not
        // seen.
        for (int i = 0; i < 8; ++i) {
            auto* button = new QPushButton(QStringLiteral("&%1").arg(i + 1), this);
            button->setFocusPolicy(Qt::NoFocus);
            button->setGeometry(px((i % 4) * 405 + (i / 4) * 4 * 405), px(i < 4 ? 14730 : 14760),
                                px(405), px(375));
        }
        auto* blink = new QTimer(this);
        blink->start(500);
        // The buttons refuse focus, so keys go to the canvas, which accepts it by its strong focus
        // policy.
        front->setFocus();
    }

    // The two templates stretched over the rasters, as the "ER" opening paints them; stretched
    // once per process, as any program that paints the same picture at every opening keeps it.
    void paintTemplates() {
        // Initialised at the first call only, which therefore costs the decoding and stretching;
        // later calls, from other windows too, just copy pixels.
        static const QImage front = stretched(picture("Image1.jpg"));
        static const QImage side = stretched(picture("Image2.jpg"));
        front_->paint(front);
        side_->paint(side);
    }

private:
    // Rounds to the nearest pixel at 15 twips each: 14985 gives 999, 375 gives 25. Adding 0.5
    // before the cut to int rounds properly for values from zero up, as those used here are.
    static int px(double twips) { return int(twips / 15 + 0.5); }
    static QImage stretched(const QImage& picture) {
        // The pixels start undefined, so the picture must be loaded and opaque to set them all. It
        // is scaled to the full rectangle without keeping its proportions.
        QImage image(1000, 752, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.drawImage(image.rect(), picture);
        return image;
    }
    static QFont arial(bool bold) {
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(9.75);
        font.setBold(bold);
        return font;
    }
    // Decoded once per process, as any program keeps its pictures.
    static QImage picture(const char* name) {
        // Keyed by resource path. A picture that fails to load is kept as a null image and not
        // tried again.
        static QHash<QString, QImage> decoded;
        const QString path = QStringLiteral(":/assets/") + QLatin1String(name);
        auto found = decoded.find(path);
        if (found == decoded.end()) {
            found = decoded.insert(path, QImage(path));
        }
        return found.value();
    }

    // A canvas with its own 1000 x 752 image: paint() changes the image, paintEvent() copies it to
    // the screen.
    class Raster : public QWidget {
    public:
        explicit Raster(QWidget* parent)
            : QWidget(parent), image_(1000, 752, QImage::Format_RGB32) {
            setAttribute(Qt::WA_StaticContents);
            // Promises Qt that paintEvent() covers every exposed pixel, so no background is erased
            // first. This holds as long as the widget is no larger than the image.
            setAttribute(Qt::WA_OpaquePaintEvent);
            setFocusPolicy(Qt::StrongFocus);
            image_.fill(Qt::black);
        }
        void paint(const QImage& picture) {
            QPainter painter(&image_);
            painter.drawImage(QPoint(0, 0), picture);
            // Only schedules the repaint; the screen changes when the event loop delivers it.
            update();
        }

    protected:
        void paintEvent(QPaintEvent* event) override {
            QPainter painter(this);
            // Copies just the exposed rectangle, from the same coordinates in the image, so
            // nothing is scaled.
            painter.drawImage(event->rect().topLeft(), image_, event->rect());
        }

    private:
        QImage image_;
    };

    // Mouse events pass through it to the frame below.
    class Dot : public QWidget {
    public:
        Dot(QWidget* parent, bool square, QColor color)
            : QWidget(parent), square_(square), color_(color) {
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }

    protected:
        // The same pixels as the editor's dots: circles drawn smooth, the square sharp.
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setPen(QPen(color_, 1));
            painter.setBrush(color_);
            // Half a pixel inwards on each side keeps the 1-pixel outline inside the widget: for 9
            // pixels the shape runs from 0.5 to 8.5 and the pen covers 0 to 9.
            const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            if (square_) {
                painter.drawRect(area);
            } else {
                painter.setRenderHint(QPainter::Antialiasing);
                painter.drawEllipse(area);
            }
        }

    private:
        bool square_;
        QColor color_;
    };

    Raster* front_ = nullptr;
    Raster* side_ = nullptr;
};
