#pragma once

#include <QtGlobal>

#include <functional>

// Requests of help topics. The application installs the handler that shows
// the help window; until then a request does nothing.
void RequestHelpTopic(quint32 nContext);
void SetHelpHandler(std::function<void(quint32)> handler);
