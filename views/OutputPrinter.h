#pragma once

#include <QFont>
#include <QString>

class QPagedPaintDevice;
class TextLineStore;

// Prints an output pane's text page after page, laid out in points: the
// pane's font at its point size (a pixel size converted at the screen's
// resolution), never below 9 points; tab stops every 8 characters; the
// colours as they show on a white page; and on every page a header with the
// session's name and the page number.
class OutputPrinter
{
public:
    static constexpr double MinimumPoints = 9.0;

    struct Options {
        QFont font;
        double dScreenDpi = 96.0;
        bool bColour = true;
        QString strTitle;
    };

    static void print(const TextLineStore& store, const Options& options, QPagedPaintDevice* pDevice);
    // The font as printed.
    static QFont printFont(const Options& options);
};
