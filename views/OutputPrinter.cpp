/*
 * Prints the lines of a store on a paged device, wrapped to the page width, under a header with
 * the title and page number. One pass lays out the lines to count rows and pages, and a second
 * lays them out again and paints them. Both use the same layout function and count at least one
 * row per line, which keeps the page total in step with the pages painted. Rows are numbered
 * through the whole document, and a row's page follows by division.
 */
#include "views/OutputPrinter.h"

#include "framework/StringTable.h"
#include "views/StyleFormat.h"
#include "views/TextLineStore.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

QFont OutputPrinter::printFont(const Options& options)
{
    QFont font = options.font;
    // A font set in pixels has no point size (-1), so it is converted through the screen's
    // resolution: 16 pixels at 96 dpi are 12 points. The lower limit on the resolution avoids a
    // division by zero.
    const double dPoints =
        font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / std::max(options.dScreenDpi, 1.0);
    font.setPointSizeF(std::max(dPoints, MinimumPoints));
    return font;
}

void OutputPrinter::print(const TextLineStore& store, const Options& options, QPagedPaintDevice* pDevice)
{
    const QFont font = printFont(options);
    // Measured for the device, so the sizes below are in its units and not in screen pixels.
    const QFontMetricsF metrics(font, pDevice);
    const qreal dLineHeight = std::ceil(metrics.lineSpacing());
    const qreal dWidth = pDevice->width();
    const qreal dTop = 2 * dLineHeight;  // the header and a blank row
    // With a height of 1000 and rows of 20, the header takes 40 and 48 rows fit. At least one row
    // is assumed, as the count is a divisor later.
    const int nRowsPerPage = std::max(1, int((pDevice->height() - dTop) / dLineHeight));
    const StyleFormat::Defaults onWhite = StyleFormat::onWhite();

    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(TextLineStore::TabColumns * metrics.horizontalAdvance(QLatin1Char('x')));
    const auto layOut = [&](int nLine) {
        // Laid out for the device, so that rows break where they will when painted.
        auto pLayout = std::make_unique<QTextLayout>(store.line(nLine), font, pDevice);
        pLayout->setTextOption(option);
        if (options.bColour)
            pLayout->setFormats(StyleFormat::formats(store.runsOf(nLine), onWhite));
        pLayout->beginLayout();
        for (int nRow = 0;; ++nRow) {
            QTextLine row = pLayout->createLine();
            if (!row.isValid())
                break;
            row.setLineWidth(dWidth);
            row.setPosition(QPointF(0, nRow * dLineHeight));
        }
        pLayout->endLayout();
        return pLayout;
    };

    // Pages are counted first, for "Page n of m"; a line is laid out once
    // for counting and once for painting, so only one is held at a time.
    qint64 nRows = 0;
    for (int n = 0; n < store.lineCount(); ++n)
        nRows += std::max(1, layOut(n)->lineCount());
    // Rounds up: 100 rows at 48 to a page need (100 + 47) / 48 = 3 pages. An empty store still
    // gives one page, with just the header.
    const int nPages = int(std::max<qint64>(1, (nRows + nRowsPerPage - 1) / nRowsPerPage));

    QPainter painter(pDevice);
    const auto header = [&](int nPage) {
        painter.setPen(Qt::black);
        painter.setFont(font);
        const QRectF area(0, 0, dWidth, dLineHeight);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, options.strTitle);
        painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter, LoadString(IDS_PRINT_PAGE).arg(nPage).arg(nPages));
    };
    // The painter starts on the first page, so newPage() is called from the second page on.
    header(1);
    painter.setPen(Qt::black);
    const QRectF body(0, dTop, dWidth, nRowsPerPage * dLineHeight);
    qint64 nRow = 0;
    int nPage = 0;
    for (int n = 0; n < store.lineCount(); ++n) {
        const auto pLayout = layOut(n);
        const int nLineRows = std::max(1, pLayout->lineCount());
        // A line split between pages is drawn on each, clipped to its rows there.
        for (qint64 r = nRow; r < nRow + nLineRows; r = (r / nRowsPerPage + 1) * nRowsPerPage) {
            const int nRowPage = int(r / nRowsPerPage);
            if (nRowPage > nPage) {
                pDevice->newPage();
                nPage = nRowPage;
                header(nPage + 1);
                painter.setPen(Qt::black);
            }
            // Where the line's first row would be on this page, which may be above the body: a
            // line from row 46 starts two rows above dTop on the second page, so its row 48 lands
            // at the top.
            const qreal y = dTop + (nRow - qint64(nPage) * nRowsPerPage) * dLineHeight;
            pLayout->draw(&painter, QPointF(0, y), {}, body);
        }
        nRow += nLineRows;
    }
}
