#include "plugin/host/deep_document.h"

#include <cstdlib>

#include "engine/deep_samples.h"

namespace {

uint8_t* deepPlanes = nullptr;  // the 8-bit picture, then the 8-bit mask
int64_t deepPixels = 0;
int32_t deepPlaneCount = 0;
bool deepMask = false;

}  // namespace

int32_t DocumentDepth(const FilterRecord& record) {
    if (record.depth != 0) return record.depth;
    return record.imageMode == plugInModeRGB48 ? 16 : 8;
}

bool AllocateDeepPlanes(int64_t pixels, int32_t planes, bool mask) {
    ReleaseDeepPlanes();
    const int64_t bytes = pixels * (planes + (mask ? 1 : 0));
    if (pixels <= 0 || uint64_t(bytes) > uint64_t(SIZE_MAX)) return false;
    deepPlanes = static_cast<uint8_t*>(std::malloc(size_t(bytes)));
    if (!deepPlanes) return false;
    deepPixels = pixels;
    deepPlaneCount = planes;
    deepMask = mask;
    return true;
}

void ReleaseDeepPlanes() {
    std::free(deepPlanes);
    deepPlanes = nullptr;
    deepPixels = 0;
    deepPlaneCount = 0;
    deepMask = false;
}

OSErr DeepDocumentView::Open(FilterRecord& record, int32_t planes) {
    Close(false);
    const int32_t width = record.imageSize.h, height = record.imageSize.v;
    const bool mask = record.haveMask && record.maskData;
    if (!deepPlanes || int64_t(width) * height > deepPixels || planes > deepPlaneCount || (mask && !deepMask))
        return memFullErr;
    // The result is written back in place, two bytes a sample: rows that
    // cannot hold them would be overrun.
    const int64_t deepRowBytes = int64_t(width) * planes * 2;
    if (record.inRowBytes < deepRowBytes || record.outRowBytes < deepRowBytes ||
        (mask && record.maskRowBytes < int64_t(width) * 2))
        return paramErr;
    record_ = &record;
    planes_ = planes;
    inData_ = record.inData;
    inRowBytes_ = record.inRowBytes;
    maskData_ = record.maskData;
    maskRowBytes_ = record.maskRowBytes;

    const int32_t rowBytes = width * planes;
    ReduceDeepRows(static_cast<const uint8_t*>(record.inData), record.inRowBytes, deepPlanes, rowBytes, rowBytes,
                   height, kHostDeepMax);
    record.inData = deepPlanes;
    record.inRowBytes = rowBytes;
    if (mask) {
        uint8_t* mask8 = deepPlanes + deepPixels * deepPlaneCount;
        ReduceDeepRows(static_cast<const uint8_t*>(record.maskData), record.maskRowBytes, mask8, width, width,
                       height, kHostDeepMax);
        record.maskData = mask8;
        record.maskRowBytes = width;
    }
    return noErr;
}

void DeepDocumentView::Close(bool writeResult) {
    if (!record_) return;
    FilterRecord& record = *record_;
    record.inData = inData_;
    record.inRowBytes = inRowBytes_;
    record.maskData = maskData_;
    record.maskRowBytes = maskRowBytes_;
    if (writeResult) {
        uint8_t* out = static_cast<uint8_t*>(record.outData);
        WriteBackDeepRows(static_cast<const uint8_t*>(record.inData), record.inRowBytes, out, record.outRowBytes,
                          out, record.outRowBytes, record.imageSize.h * planes_, record.imageSize.v, kHostDeepMax);
    }
    record_ = nullptr;
}
