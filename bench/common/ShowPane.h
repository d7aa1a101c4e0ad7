#pragma once

class QWidget;

// Shows pane at 800 by 600 and waits until it is exposed, so that what is
// measured next paints for real.
void ShowPane(QWidget& pane);
