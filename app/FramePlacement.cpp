#include "app/FramePlacement.h"

#include "framework/Profile.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <optional>

namespace {

const QString kSection = QStringLiteral("Window");
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kMaximized = QStringLiteral("Maximized");

// How much of the top edge, where the title bar is, must be on a screen for
// the window to be within reach.
constexpr int kReachableWidth = 64;
constexpr int kReachableHeight = 24;

// Far beyond any desktop; a damaged profile's larger values are not read,
// so that no rectangle arithmetic overflows.
constexpr int kMaxCoordinate = 1 << 20;

std::optional<int> ReadInt(const QString& strKey)
{
    bool bOk = false;
    const int nValue = Profile::GetProfileString(kSection, strKey).trimmed().toInt(&bOk);
    return bOk && qAbs(nValue) <= kMaxCoordinate ? std::optional<int>(nValue) : std::nullopt;
}

bool TopEdgeOnAScreen(const QRect& frame)
{
    const QRect edge(frame.topLeft(), QSize(frame.width(), kReachableHeight));
    for (const QScreen* pScreen : QGuiApplication::screens()) {
        const QRect shared = pScreen->availableGeometry().intersected(edge);
        if (shared.width() >= qMin(kReachableWidth, frame.width()) && !shared.isEmpty())
            return true;
    }
    return false;
}

} // namespace

void FramePlacement::Save(const QWidget* pWindow)
{
    const bool bMaximized = pWindow->isMaximized();
    Profile::WriteProfileInt(kSection, kMaximized, bMaximized ? 1 : 0);
    // Positions are the frame's (as move() takes them), sizes the client area's.
    const QPoint frameOffset = pWindow->geometry().topLeft() - pWindow->pos();
    const QRect normal = bMaximized ? pWindow->normalGeometry().translated(-frameOffset)
                                    : QRect(pWindow->pos(), pWindow->size());
    // A window that started maximised and never was otherwise has no normal
    // placement to save; the one saved before stays.
    if (normal.isEmpty())
        return;
    Profile::WriteProfileInt(kSection, kLeft, normal.x());
    Profile::WriteProfileInt(kSection, kTop, normal.y());
    Profile::WriteProfileInt(kSection, kWidth, normal.width());
    Profile::WriteProfileInt(kSection, kHeight, normal.height());
}

bool FramePlacement::Restore(QWidget* pWindow)
{
    const std::optional<int> nWidth = ReadInt(kWidth);
    const std::optional<int> nHeight = ReadInt(kHeight);
    if (nWidth && nHeight && *nWidth > 0 && *nHeight > 0) {
        QSize size(*nWidth, *nHeight);
        if (const QScreen* pScreen = QGuiApplication::primaryScreen())
            size = size.boundedTo(pScreen->availableGeometry().size());
        pWindow->resize(size.expandedTo(pWindow->minimumSizeHint()));
    }
    const std::optional<int> nLeft = ReadInt(kLeft);
    const std::optional<int> nTop = ReadInt(kTop);
    if (nLeft && nTop && TopEdgeOnAScreen(QRect(QPoint(*nLeft, *nTop), pWindow->size())))
        pWindow->move(*nLeft, *nTop);
    return ReadInt(kMaximized).value_or(0) != 0;
}
