#pragma once

#include "session/StylePalette.h"
#include "views/StyleRunStore.h"
#include "views/TextLineStore.h"

#include <QList>

#include <climits>
#include <QTextLayout>


class QPalette;

// How the style runs of a pane are drawn: colours resolved against the
// pane's own colours (with the contrast rule), and the attributes as a text
// format. Echoed commands take the link colour, in italics.
class StyleFormat
{
public:
    struct Defaults {
        quint32 nForeground;
        quint32 nBackground;
        quint32 nLink;
    };

    static Defaults defaultsOf(const QPalette& palette);
    // The pane's colours for printing: black on white.
    static Defaults onWhite();
    static StylePalette::Colors colours(const TextStyle& style, const Defaults& defaults);
    static QTextCharFormat format(const TextStyle& style, const Defaults& defaults);
    // The formats of the runs that reach into columns [nFrom, nTo).
    static QList<QTextLayout::FormatRange> formats(StyleRunStore::Runs runs, const Defaults& defaults, int nFrom = 0,
                                                   int nTo = INT_MAX);
    // Text from one position to another as HTML with its colours and
    // attributes; empty when none of it has a style.
    static QString html(const TextLineStore& store, TextLineStore::Position from, TextLineStore::Position to,
                        const Defaults& defaults);
};
