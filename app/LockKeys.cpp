/*
 * Reads Caps, Num and Scroll Lock through XKB, giving nullopt when its header is absent, the
 * platform is not X11 or the query fails.
 */
#include "app/LockKeys.h"

#include <QGuiApplication>

#if __has_include(<X11/XKBlib.h>)
#include <X11/XKBlib.h>
#define TAVRIN_HAVE_XKB 1
#endif

std::optional<LockKeyState> ReadLockKeys()
{
#ifdef TAVRIN_HAVE_XKB
    auto* pX11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* pDisplay = pX11 ? pX11->display() : nullptr;
    unsigned int nState = 0;
    // A state of 3, binary 011, gives Caps and Num on, Scroll off.
    if (pDisplay && XkbGetIndicatorState(pDisplay, XkbUseCoreKbd, &nState) == Success) {
        // The core keyboard's first three indicators: Caps, Num and Scroll Lock.
        return LockKeyState{(nState & 1) != 0, (nState & 2) != 0, (nState & 4) != 0};
    }
#endif
    return std::nullopt;
}
