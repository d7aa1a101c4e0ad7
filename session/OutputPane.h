#pragma once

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
};
