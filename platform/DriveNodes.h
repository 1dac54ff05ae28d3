#pragma once
// Where a drive string leads on this system, and what the system knows about a device node.
// Drive strings longer than 3 characters are paths (image files, device nodes) used as they
// stand; a decimal number names a whole disk by its position among the machine's disks;
// any other short string is a device name under /dev.
#include <cstdint>
#include <string>
#include <vector>

namespace plendor {

// The path to open for a drive string. The one place that maps drive identities to nodes.
std::string DeviceNodeForDrive(const std::string &drive);

// The machine's whole disks as device nodes, in the order their numbers follow.
std::vector<std::string> WholeDiskNodes();

// True when the file or folder at path is stored on the device or image source (the same
// regular file, a file system on the device node, or one on a partition of that disk).
// Used to refuse writing an image onto the medium being read.
bool PathLiesOnSource(const std::string &path, const std::string &source);

// Free bytes of the file system mounted from the device node; -1 when it is not mounted.
std::int64_t FreeBytesOfDevice(const std::string &deviceNode);

}  // namespace plendor
