/*
 * Holds one process-wide help handler and passes topic numbers to it; while it is empty, requests
 * do nothing.
 */
#include "framework/Help.h"

namespace {

std::function<void(quint32)>& handler()
{
    static std::function<void(quint32)> current;
    return current;
}

} // namespace

void RequestHelpTopic(quint32 nContext)
{
    if (handler())
        handler()(nContext);
}

void SetHelpHandler(std::function<void(quint32)> newHandler)
{
    handler() = std::move(newHandler);
}
