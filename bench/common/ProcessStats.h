#pragma once

// VmHWM of this process in MiB, or -1 where /proc does not tell it.
double PeakResidentMegabytes();
// Starts VmHWM again from the current resident size (Linux clear_refs);
// false where that is not possible.
bool ResetPeakResident();
