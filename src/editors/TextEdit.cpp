/*
 * Builds the editor around a document with its own TextEditDocumentLayout, and handles the pie
 * menu, line marks, highlights, fold markers and mouse. The layout carries state for the whole
 * document, such as the saved revision and the count of doubly marked lines, so it must exist
 * before the side area's width is first computed. Marks pass through setMark into a line's
 * TextEditBlockData. A cursor move highlights the current line at once and restarts a timer that
 * adds the brackets later. Painting and hit tests both take line positions from linesIn, so a fold
 * marker is clicked where it is drawn.
 */
#include "editors/TextEdit.h"

#include "editors/Brackets.h"
#include "editors/Folding.h"
#include "editors/TextEditDocumentLayout.h"
#include "editors/TextEditExtraArea.h"
#include "host/MainUI.h"
#include "piemenu/QtPieMenu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

namespace {

// The values serve as item indexes, so both enums must keep the order in which buildMenus inserts
// the items. If only one side changed, undoAvailable could enable the wrong slice of the pie.
enum RootItem { EditItem, UndoItem, PasteItem, RedoItem };
enum EditItem { AllItem, CutItem, DelItem, CopyItem };

/// Brackets are matched once the cursor has rested this long.
constexpr int bracketDelayMs = 50;

QColor currentLineColor(const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor highlight = palette.color(QPalette::Highlight);
    // Each channel is 85% base and 15% highlight: a base of 1.0 with a highlight of 0.2 gives 0.85
    // + 0.03 = 0.88. The line thus stays close to the background in light and dark palettes alike.
    const auto mix = [&](auto channel) { return 0.85 * (base.*channel)() + 0.15 * (highlight.*channel)(); };
    return QColor::fromRgbF(mix(&QColor::redF), mix(&QColor::greenF), mix(&QColor::blueF));
}

} // namespace

TextEdit::TextEdit(QWidget* parent)
    : ZoomPlainTextEdit(parent), extraArea(new TextEditExtraArea(this)), bracketTimer(new QTimer(this))
{
    // mouseMoveEvent picks the pointer's shape while no button is down, and such moves are only
    // sent with tracking on.
    viewport()->setMouseTracking(true);

    // The base class listens only to the layout that a document has when it is handed over.
    auto* text = new QTextDocument(this);
    documentLayout = new TextEditDocumentLayout(text);
    text->setDocumentLayout(documentLayout);
    text->setDefaultFont(font());
    setDocument(text);

    connect(this, &TextEdit::blockCountChanged, this, &TextEdit::slotUpdateExtraAreaWidth);
    connect(this, &TextEdit::modificationChanged, this, &TextEdit::slotModificationChanged);
    connect(this, &TextEdit::cursorPositionChanged, this, &TextEdit::slotCursorPositionChanged);
    connect(this, &TextEdit::updateRequest, this, &TextEdit::slotUpdateRequest);
    bracketTimer->setSingleShot(true);
    connect(bracketTimer, &QTimer::timeout, this, &TextEdit::matchParentheses);

    // The first width and highlight are set by hand, since the signals connected above only report
    // later changes. The width reads dualMarkCount, so documentLayout has to be set by now.
    TextEdit::slotUpdateExtraAreaWidth();
    TextEdit::slotCursorPositionChanged();
    buildMenus();
}

// The context menu

void TextEdit::buildMenus()
{
    // The radii grow with the interface's pixel size: 14 gives 10 and 50, and 21 gives 15 and 75.
    const int inner = int(MainUI::pixelSize() / 14.0 * 10);
    const int outer = int(MainUI::pixelSize() / 14.0 * 50);
    rootMenu = new QtPieMenu("Root menu", this, "Root menu", inner, outer);
    editMenu = new QtPieMenu("Edit", rootMenu, "Edit menu", inner, outer);

    rootMenu->insertItem(editMenu);
    // Undo and Redo are bound to the document itself, so this must run after setDocument. A
    // document set later would not be reached by these two items.
    rootMenu->insertItem("Undo", {}, document(), qOverload<>(&QTextDocument::undo));
    rootMenu->insertItem("Paste", {}, this, &TextEdit::paste);
    rootMenu->insertItem("Redo", {}, document(), qOverload<>(&QTextDocument::redo));
    rootMenu->setFirstItemCentred(true);

    editMenu->insertItem("All", {}, this, &TextEdit::selectAll);
    editMenu->insertItem("Cut", {}, this, &TextEdit::cut);
    editMenu->insertItem("Del", {}, this, &TextEdit::del);
    editMenu->insertItem("Copy", {}, this, &TextEdit::copy);
    editMenu->setItemWeight(CutItem, 2);
    editMenu->setItemWeight(CopyItem, 2);

    connect(this, &TextEdit::undoAvailable, this, &TextEdit::setUndoAvailable);
    connect(this, &TextEdit::redoAvailable, this, &TextEdit::setRedoAvailable);
    connect(this, &TextEdit::copyAvailable, this, &TextEdit::setCopyAvailable);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TextEdit::setPasteAvailable);
    // The signals tell only of changes, so the starting state is set here: a new document has no
    // history and no selection. The clipboard may already hold text, so it is asked.
    setUndoAvailable(false);
    setRedoAvailable(false);
    setCopyAvailable(false);
    setPasteAvailable();
}

void TextEdit::setUndoAvailable(bool available)
{
    rootMenu->setItemEnabled(UndoItem, available);
}

void TextEdit::setRedoAvailable(bool available)
{
    rootMenu->setItemEnabled(RedoItem, available);
}

void TextEdit::setCopyAvailable(bool available)
{
    for (const int item : {CutItem, DelItem, CopyItem})
        editMenu->setItemEnabled(item, available);
}

void TextEdit::setPasteAvailable()
{
    // text() is empty when the clipboard holds no text, for example only an image, and Paste is
    // then disabled.
    rootMenu->setItemEnabled(PasteItem, !QGuiApplication::clipboard()->text().isEmpty());
}

void TextEdit::del()
{
    // The cursor is a copy, but it edits the shared document, so it need not be set back. Without
    // a selection nothing is removed.
    if (!isReadOnly())
        textCursor().removeSelectedText();
}

void TextEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The right button has opened the pie already; the menu key gets the ordinary menu.
    if (event->reason() != QContextMenuEvent::Mouse)
        ZoomPlainTextEdit::contextMenuEvent(event);
}

// Marks

/// Whether the mark has changed.
bool TextEdit::setMark(int blockNumber, bool TextEditBlockData::*mark, bool on, bool update)
{
    // A number outside the document gives an invalid block, which counts as no change. Peeking
    // first means that clearing a mark on a line without a record does not create one.
    const QTextBlock block = document()->findBlockByNumber(blockNumber);
    const bool changes = block.isValid() && peekBlockData(block).*mark != on;
    if (changes) {
        TextEditBlockData& data = *blockData(block);
        // The line is taken out of the count with its old marks and put back with its new ones. A
        // bookmarked line that gets a breakpoint subtracts 0 and adds 1; when the breakpoint goes,
        // it subtracts 1 and adds 0. Writing a mark without these two steps would leave the side
        // area's width wrong.
        documentLayout->dualMarkCount -= data.hasDualMark();
        data.*mark = on;
        documentLayout->dualMarkCount += data.hasDualMark();
    }
    if (update)
        documentLayout->requestUpdate();
    return changes;
}

void TextEdit::setBookmark(int blockNumber, bool on, bool update)
{
    setMark(blockNumber, &TextEditBlockData::bookmark, on, update);
}

void TextEdit::setBreakpoint(int blockNumber, bool on, bool update)
{
    // Each kind of breakpoint clears the other before it is set. The two methods call each other
    // only with `on` false, which ends the recursion, and leave the repaint to the outer call.
    if (on)
        setPendingBreakpoint(blockNumber, false, false);
    if (setMark(blockNumber, &TextEditBlockData::breakpoint, on, update))
        emit breakpointToggled(blockNumber + 1, on);
}

void TextEdit::setPendingBreakpoint(int blockNumber, bool on, bool update)
{
    // Going through setBreakpoint rather than setMark lets listeners hear that a breakpoint was
    // removed when a pending one replaces it.
    if (on)
        setBreakpoint(blockNumber, false, false);
    setMark(blockNumber, &TextEditBlockData::pendingBreakpoint, on, update);
}

void TextEdit::setExecutionBlock(int blockNumber)
{
    documentLayout->executionBlockNumber = blockNumber;
    documentLayout->requestUpdate();
    if (const QTextBlock block = document()->findBlockByNumber(blockNumber); block.isValid())
        setTextCursor(QTextCursor(block));
}

void TextEdit::slotToggleBookmark()
{
    setBookmark(textCursor().blockNumber(), !peekBlockData(textCursor().block()).bookmark);
}

void TextEdit::slotToggleBreakpoint()
{
    setBreakpoint(textCursor().blockNumber(), !peekBlockData(textCursor().block()).breakpoint);
}

void TextEdit::slotTogglePendingBreakpoint()
{
    setPendingBreakpoint(textCursor().blockNumber(), !peekBlockData(textCursor().block()).pendingBreakpoint);
}

void TextEdit::slotSetExecutionBlock()
{
    setExecutionBlock(textCursor().blockNumber());
}

// A line's revision is the saved one while it is untouched, and negative once a change to it is saved.
void TextEdit::slotModificationChanged(bool modified)
{
    if (modified)
        return;
    // Suppose the last save was at revision 5 and this one is at 9. A line still at 5 becomes 9,
    // while a line edited at 7 becomes -10. At a save at 12, the first becomes 12 if untouched,
    // and the second becomes -13, because -10 does not equal 9. The extra 1 keeps the number
    // negative even for revision 0.
    const int saved = document()->revision();
    const int untouched = std::exchange(documentLayout->savedRevision, saved);
    // A text without a history has just been loaded: nobody has edited its lines.
    const bool loaded = !document()->isUndoAvailable() && !document()->isRedoAvailable();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        block.setRevision(loaded || block.revision() == untouched ? saved : -saved - 1);
    extraArea->update();
}

// The current line and its brackets

void TextEdit::slotCursorPositionChanged()
{
    QTextEdit::ExtraSelection line{textCursor(), {}};
    // With the selection kept, the full-width background would cover the selected text's lines
    // instead of the cursor's alone.
    line.cursor.clearSelection();
    line.format.setBackground(currentLineColor(palette()));
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    // This replaces the whole list, so the bracket highlights of the previous position go too.
    // Restarting the timer on each move means that a run of quick moves leads to one search, after
    // the last.
    setExtraSelections({line});
    bracketTimer->start(bracketDelayMs);
}

void TextEdit::matchParentheses()
{
    if (isReadOnly())
        return;
    QList<QTextEdit::ExtraSelection> highlights;
    for (const auto search : {matchBackward, matchForward}) {
        // Each direction starts from a fresh copy of the cursor, which is then handed on with the
        // result, so the first search cannot affect the second.
        QTextCursor pair = textCursor();
        const MatchResult result = search(pair);
        highlights += bracketHighlights(pair, result);
    }
    // Setting the list replaces it, so the current line's highlight is read back and kept in
    // front.
    if (!highlights.isEmpty())
        setExtraSelections(extraSelections() + highlights);
}

// The side area's place

void TextEdit::slotUpdateExtraAreaWidth()
{
    const int width = extraAreaWidth();
    // The margin frees room for the side area on the left, or on the right in a right-to-left
    // layout. Top and bottom stay 0, so that a y in the side area is the same y in the viewport.
    setViewportMargins(isLeftToRight() ? width : 0, 0, isLeftToRight() ? 0 : width, 0);
    placeExtraArea();
}

void TextEdit::placeExtraArea()
{
    QRect place = contentsRect();
    place.setWidth(extraAreaWidth());
    // The place is computed for left-to-right and mirrored if need be: in contents 400 wide, a
    // strip of 60 starts at 0, or at 340 in a right-to-left layout.
    extraArea->setGeometry(QStyle::visualRect(layoutDirection(), contentsRect(), place));
}

void TextEdit::resizeEvent(QResizeEvent* event)
{
    ZoomPlainTextEdit::resizeEvent(event);
    placeExtraArea();
}

void TextEdit::slotUpdateRequest(const QRect& rect, int dy)
{
    // A scroll moves the pixels already drawn; otherwise only the band level with the changed text
    // is repainted.
    if (dy != 0)
        extraArea->scroll(0, dy);
    else
        extraArea->update(0, rect.y(), extraArea->width(), rect.height());
    // The width also depends on the font and on dualMarkCount, which blockCountChanged does not
    // cover, so it is computed again whenever the whole viewport is repainted.
    if (rect.contains(viewport()->rect()))
        slotUpdateExtraAreaWidth();
}

TextEdit::Line TextEdit::lineOf(const QTextBlock& block) const
{
    const QRectF place = blockBoundingGeometry(block).translated(contentOffset());
    return {block, int(place.top()), int(place.top()) + int(place.height())};
}

std::vector<TextEdit::Line> TextEdit::linesIn(const QRect& area) const
{
    std::vector<Line> lines;
    for (Line line = lineOf(firstVisibleBlock()); line.block.isValid() && line.top <= area.bottom();) {
        if (line.block.isVisible() && line.bottom >= area.top())
            lines.push_back(line);
        const QTextBlock next = nextVisibleBlock(line.block);
        line = {next, line.bottom, line.bottom + int(blockBoundingRect(next).height())};
    }
    return lines;
}

// Fold markers

void TextEdit::slotToggleBlockVisible()
{
    toggleFold(textCursor().block());
}

QRectF TextEdit::foldMarkerRect(const Line& line) const
{
    // A wrapped line has several rows, and the marker follows the last, 8 pixels after its text.
    // The block must already be laid out for that row to exist; measuring it in linesIn sees to
    // this.
    const QTextLayout& layout = *line.block.layout();
    const QRectF text = layout.lineAt(layout.lineCount() - 1)
                            .naturalTextRect()
                            .translated(contentOffset().x(), line.top)
                            .adjusted(0, 0, -1, -1);
    return {text.right() + 8, text.top(), qreal(fontMetrics().horizontalAdvance(" {...}; ")), text.height()};
}

QTextBlock TextEdit::foldMarkerAt(const QPoint& point, QString* toolTip, QRect* marker) const
{
    // Only lines on screen are searched. `toolTip` and `marker` are written only on a hit and may
    // be null.
    for (const Line& line : linesIn(viewport()->rect())) {
        if (!isFolded(line.block) || !foldMarkerRect(line).contains(point))
            continue;
        if (toolTip)
            *toolTip = foldToolTip(line.block);
        if (marker)
            *marker = foldMarkerRect(line).toAlignedRect();
        return line.block;
    }
    return {};
}

void TextEdit::paintEvent(QPaintEvent* event)
{
    // The text is painted first, so that the markers end up on top of it.
    ZoomPlainTextEdit::paintEvent(event);
    QPainter painter(viewport());
    for (const Line& line : linesIn(event->rect())) {
        if (!isFolded(line.block))
            continue;
        const QRectF marker = foldMarkerRect(line);
        painter.drawRect(marker.adjusted(0, 0, 0, -1));
        painter.drawText(marker, Qt::AlignCenter, foldMarkerText(line.block));
    }
}

bool TextEdit::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return ZoomPlainTextEdit::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    QString text;
    QRect marker;
    // Converted, because a tool tip would take code such as "<b>" for mark-up.
    if (foldMarkerAt(help->pos(), &text, &marker).isValid())
        QToolTip::showText(help->globalPos(),
                           Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text, viewport(),
                           marker);
    // The event counts as handled even away from a marker, so the base class shows no tool tip of
    // its own.
    return true;
}

// Mouse and focus

void TextEdit::mousePressEvent(QMouseEvent* event)
{
    // Returning before the base class sees the press leaves the cursor and selection as they are,
    // so Cut and Copy still have their text.
    if (event->button() == Qt::RightButton)
        return rootMenu->popup(event->globalPos());
    if (event->button() == Qt::LeftButton) {
        if (const QTextBlock handle = foldMarkerAt(event->pos()); handle.isValid()) {
            toggleFold(handle);
            // The marker vanishes under a resting mouse, so the hand is reset here rather than at
            // the next move. The press then goes on to the base class and places the cursor as
            // usual.
            viewport()->setCursor(Qt::IBeamCursor);
        }
    }
    ZoomPlainTextEdit::mousePressEvent(event);
}

void TextEdit::mouseMoveEvent(QMouseEvent* event)
{
    // With a button down this is a drag, which the base class turns into a selection.
    if (event->buttons() != Qt::NoButton)
        return ZoomPlainTextEdit::mouseMoveEvent(event);
    viewport()->setCursor(foldMarkerAt(event->pos()).isValid() ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void TextEdit::focusInEvent(QFocusEvent* event)
{
    ZoomPlainTextEdit::focusInEvent(event);
    emit focusGained();
}

void TextEdit::focusOutEvent(QFocusEvent* event)
{
    ZoomPlainTextEdit::focusOutEvent(event);
    emit focusLost();
}
