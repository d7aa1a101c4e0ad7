#pragma once

// VmHWM of this process in MiB, or -1 where /proc does not tell it.
double PeakResidentMegabytes();
