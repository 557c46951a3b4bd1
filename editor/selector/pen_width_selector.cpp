#include "editor/frmAnatomicalDiagram.h"

#include <array>
#include <optional>

namespace talven {

using namespace toolkit;

namespace {

// The eight options lie in two rows of four cells, in twips of the frame. Row 1 is taller than
// row 0; the gaps between cells and rows hit nothing.
constexpr int Columns = 4;
constexpr double CellWidth = 240;
constexpr std::array<double, Columns> ColumnLefts = {120, 390, 660, 930};
struct Row {
    double top;
    double height;
};
constexpr std::array<Row, 2> Rows = {Row{180, 240}, Row{450, 300}};

// Text sizes rise by two points up to option 6 and by four to option 7.
constexpr std::array<double, 8> TextSizes = {8.25, 10.25, 12.25, 14.25, 16.25, 18.25, 20.25, 24.25};

// The point each shortcut presses, inside its option's cell.
struct Point {
    float X;
    float Y;
};
constexpr std::array<Point, 8> ShortcutPoints = {Point{359, 359},  Point{629, 359}, Point{899, 359},
                                                 Point{1169, 359}, Point{121, 749}, Point{391, 749},
                                                 Point{661, 749},  Point{931, 749}};

std::optional<int> rowAt(float Y) {
    for (int row = 0; row < int(Rows.size()); ++row) {
        if (Rows[row].top <= Y && Y < Rows[row].top + Rows[row].height) {
            return row;
        }
    }
    return std::nullopt;
}

std::optional<int> columnAt(float X) {
    for (int column = 0; column < Columns; ++column) {
        if (ColumnLefts[column] <= X && X < ColumnLefts[column] + CellWidth) {
            return column;
        }
    }
    return std::nullopt;
}

} // namespace

// A left press on a cell selects its option: pen width index + 1 for drawing and the preview
// lines, its text size for typing. A left press anywhere else only shows the selection again.
void frmAnatomicalDiagram::FraOptDot_MouseDown(int Button, int, float X, float Y) {
    if (Button != vbLeftButton) {
        return;
    }
    for (int i = 0; i <= 7; ++i) {
        shpDot(i)->setFillColor(vbBlack);
        shpDot(i)->setBorderColor(vbBlack);
    }

    const std::optional<int> row = rowAt(Y);
    const std::optional<int> column = row ? columnAt(X) : std::nullopt;
    if (row && column) {
        const int index = *row * Columns + *column;
        intDotIndex = std::int16_t(index);
        lblDot->Move(ColumnLefts[*column], Rows[*row].top);
        dblFontSize = TextSizes[index];
        Line1->setBorderWidth(index + 1);
        Line2->setBorderWidth(index + 1);
        Picture1->setFontSize(float(dblFontSize));
        Picture2->setFontSize(float(dblFontSize));
    }

    shpDot(intDotIndex)->setFillColor(vbWhite);
    shpDot(intDotIndex)->setBorderColor(vbWhite);
    intDrawWidth = std::int16_t(intDotIndex + 1);
    Picture1->setDrawWidth(intDrawWidth);
    Picture2->setDrawWidth(intDrawWidth);
}

// Alt+1 to Alt+8: a left press on the option's cell.
void frmAnatomicalDiagram::cmdDot_Click(int Index) {
    if (Index < 0 || Index >= int(ShortcutPoints.size())) {
        return;
    }
    FraOptDot_MouseDown(vbLeftButton, 0, ShortcutPoints[Index].X, ShortcutPoints[Index].Y);
}

} // namespace talven
