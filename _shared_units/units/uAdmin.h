#pragma once
// Whether the program may read the machine's disks directly.

// True when the process runs as root (effective user 0), or may open at least one of
// the machine's block devices for reading (for example as a member of the "disk"
// group). Loop and RAM disks do not count: any user may be given those.
bool IsUserAdmin();
