#pragma once

#include <QPlainTextDocumentLayout>

/// The plain layout, with what the editor keeps for the document as a whole.
class TextEditDocumentLayout : public QPlainTextDocumentLayout {
    Q_OBJECT

public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

    /// The document's revision when it was last marked as not modified.
    int savedRevision = 0;
    /// The lines that have both a bookmark and a breakpoint, pending or not.
    int dualMarkCount = 0;
    int executionBlockNumber = -1;
};
