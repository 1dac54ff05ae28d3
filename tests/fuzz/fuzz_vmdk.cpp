// links: plendor_engine
// VMware sparse extent header and grain tables, descriptor extent lines, and reads mapped
// through the runs they give.
#include "engine/e_uVMware.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    plendor::MemorySource file(data, size);
    VMware::TSparseHeader h;
    if (VMware::ReadSparseHeader(file, h)) {
        TVMwareInfo info;
        TVMwareFile ext;
        ext.SectorsCount = h.Capacity;
        if (VMware::BuildSparseRuns(file, h, h.Capacity, ext.Grains)) {
            info.Files.push_back(ext);
            std::uint8_t buf[4096];
            int err = 0;
            std::vector<plendor::DataSource *> files{&file};
            for (Int64 s : {Int64(0), h.Capacity / 2, h.Capacity - 1, h.Capacity})
                VMware::ReadImageFrom(info, files, s, 8, buf, 512, &err);
        }
    }
    std::vector<VMware::TExtentLine> lines;
    VMware::ParseDescriptor(QByteArray(reinterpret_cast<const char *>(data), int(std::min<std::size_t>(size, 65536))),
                            lines);
    return 0;
}
