#pragma once

#include <QPainter>
#include <QPalette>
#include <QTextBlock>

class TextEditDocumentLayout;

/// The columns of an editor's side area, from the left: marks, line numbers, a gap, folds.
struct ExtraAreaColumns {
    int lineSpacing; ///< also the width of the fold column
    int markWidth;
    int foldLeft;

    /// The plus or minus of the line that starts at `top`.
    QRect foldBox(int top) const
    {
        const int d = lineSpacing / 4;
        return {foldLeft + d, top + d, 2 * d + 1, 2 * d + 1};
    }
};

/// Paints the side area: first its background, then line by line.
class ExtraAreaPainter {
public:
    ExtraAreaPainter(QPaintDevice* area, const QPalette& palette, ExtraAreaColumns columns,
                     const TextEditDocumentLayout& layout)
        : painter(area), palette(palette), columns(columns), layout(layout)
    {
    }

    void paintBackground(const QRect& rect);
    void paintLine(const QTextBlock& block, int top, int bottom);

private:
    void paintMarks(const QTextBlock& block, int top);
    void paintFolds(const QTextBlock& block, int top, int bottom);

    QPainter painter;
    const QPalette& palette;
    ExtraAreaColumns columns;
    const TextEditDocumentLayout& layout;
};
