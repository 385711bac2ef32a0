// libFuzzer target for the settings file reader: any bytes give a bounded, well-formed result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "userchoices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ChoicesReadResult read = readChoices(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (read.data.zoomPercent.size() > maxChoicesPerKind
        || read.data.printer.size() > maxChoicesPerKind)
        std::abort();
    for (const int percent : read.data.zoomPercent)
        if (percent < minZoomPercent || percent > maxZoomPercent)
            std::abort();
    if (!read.damaged && !(readChoices(writeChoices(read.data)).data == read.data))
        std::abort();
    return 0;
}
