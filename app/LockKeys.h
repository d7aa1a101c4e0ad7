#pragma once

#include <optional>

// The state of the lock keys, where the window system reports it (X11).
struct LockKeyState
{
    bool bCaps = false;
    bool bNum = false;
    bool bScroll = false;
};

std::optional<LockKeyState> ReadLockKeys();
