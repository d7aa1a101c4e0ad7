/*
 * Gives panes without styles a default that forwards only the text.
 */
#include "session/OutputPane.h"

OutputPane::~OutputPane() = default;

void OutputPane::AppendStyledText(const QString& strText, const StyleRuns&)
{
    AppendText(strText);
}
