#pragma once

#include "editors/ZoomPlainTextEdit.h"

#include <QBasicTimer>
#include <QTextBlock>

class QtPieMenu;
class QTimer;
class TextEditDocumentLayout;
class TextEditExtraArea;
struct TextEditBlockData;

struct TabSettings {
    bool handleTab = true;       ///< Tab inserts spaces
    bool indentOnReturn = true;  ///< Return calls the indent hook
    bool indentSelection = true; ///< Tab and Backtab shift the selected lines
    int tabSize = 4;
};

/// A code editor. Its side area shows marks, line numbers, changed lines and folds. Folding and
/// bracket matching run on what a highlighter records in each line's TextEditBlockData.
class TextEdit : public ZoomPlainTextEdit {
    Q_OBJECT

public:
    explicit TextEdit(QWidget* parent = nullptr);

    // A line has a breakpoint or a pending one, never both.
    void setBookmark(int blockNumber, bool on, bool update = true);
    void setBreakpoint(int blockNumber, bool on, bool update = true);
    void setPendingBreakpoint(int blockNumber, bool on, bool update = true);
    /// Also moves the cursor there. A number without a block removes the mark.
    void setExecutionBlock(int blockNumber);

    /// The line whose fold marker holds a point of the viewport, or an invalid block.
    QTextBlock foldMarkerAt(const QPoint& point, QString* toolTip = nullptr, QRect* marker = nullptr) const;

    virtual int extraAreaWidth(int* markWidth = nullptr) const;
    virtual void extraAreaPaintEvent(QPaintEvent* event);
    virtual void extraAreaMouseEvent(QMouseEvent* event);

signals:
    /// `line` counts from 1.
    void breakpointToggled(int line, bool on);
    void ctrlFPressed();
    void ctrlHPressed();
    void functionKey3Pressed();
    void functionKey2Pressed();
    void functionShiftKey3Pressed();
    void functionShiftKey2Pressed();
    void focusLost();
    void focusGained();

public slots:
    void setTabSettings(TabSettings settings) { tabSettings = settings; }
    /// Calls the indent hook for the selected lines.
    virtual void format();
    virtual void slotUpdateExtraAreaWidth();
    virtual void slotModificationChanged(bool modified);
    virtual void slotUpdateRequest(const QRect& rect, int dy);
    virtual void slotCursorPositionChanged();
    void setUndoAvailable(bool available);
    void setRedoAvailable(bool available);
    void setCopyAvailable(bool available);
    void setPasteAvailable();
    void del();
    void slotToggleBookmark();
    void slotToggleBreakpoint();
    void slotTogglePendingBreakpoint();
    void slotToggleBlockVisible();
    void slotSetExecutionBlock();
    void matchParentheses();

protected:
    /// The hook that indents one line; `typed` is null unless a brace set it off.
    virtual void indentBlock(QTextDocument*, QTextBlock, QChar /*typed*/) {}
    virtual void indent(QTextDocument* document, const QTextCursor& cursor, QChar typed);

    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    /// A visible line and its place in the viewport.
    struct Line {
        QTextBlock block;
        int top;
        int bottom;
    };

    Line lineOf(const QTextBlock& block) const;
    std::vector<Line> linesIn(const QRect& area) const;
    QRectF foldMarkerRect(const Line& line) const;
    void buildMenus();
    void placeExtraArea();
    bool setMark(int blockNumber, bool TextEditBlockData::*mark, bool on, bool update);

    // In TextEditKeys.cpp. Those that answer say whether they have dealt with the key.
    bool handleCommandKey(const QKeyEvent& event);
    bool handleEditingKey(const QKeyEvent& event);
    void insertBrace(QChar brace);
    void splitLine();
    void insertIndent();
    void shiftLines(bool right);
    void moveHome(QTextCursor::MoveMode mode);

    // In TextEditExtraArea.cpp.
    void pressInExtraArea(const QTextBlock& block, bool onFoldBox, bool onMarks);
    void extendLineSelection(const QTextBlock& block);

    TextEditDocumentLayout* documentLayout;
    TextEditExtraArea* extraArea;
    QTimer* bracketTimer;
    TabSettings tabSettings;
    int lineSelectionAnchor = -1; ///< the line where a drag over the numbers began
    int markPressBlock = -1;      ///< the line where the button went down in the marks column
    QBasicTimer scrollTimer;      ///< runs while that drag is above or below the area
    QtPieMenu* rootMenu = nullptr;
    QtPieMenu* editMenu = nullptr;
};
