/*
 * Shows a widget at a fixed size; if it is not exposed in time, it only warns.
 */
#include "bench/common/ShowPane.h"

#include <QTest>
#include <QWidget>

#include <cstdio>

void ShowPane(QWidget& pane)
{
    pane.resize(800, 600);
    pane.show();
    if (!QTest::qWaitForWindowExposed(&pane))
        std::fprintf(stderr, "the pane was never exposed\n");
}
