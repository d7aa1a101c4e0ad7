#pragma once

#include "session/TextStyle.h"

#include <QString>

// A pane that shows what the host sends. The session document hands every
// batch of received text, filtered and decoded, to each of its views that is
// an output pane, in the order the views were attached.
class OutputPane
{
public:
    virtual ~OutputPane();
    // Appends text (line breaks are CR LF) at the end of the pane.
    virtual void AppendText(const QString& strText) = 0;
    // Appends text with its style runs (positions within strText, sorted,
    // not overlapping; text outside every run has the default style). A pane
    // that shows no style shows the text alone.
    virtual void AppendStyledText(const QString& strText, const StyleRuns& runs);
};
