// A host's 16-bit RGB document, handed to the 8-bit run (dialog and final
// render alike) as the 8-bit picture it rounds to, and its result written
// back at 16 bits, keeping the document's own value wherever the effect
// left a sample as its rounded input had it (engine/deep_samples.h).
//
// The host's samples run 0..32768, its selection mask too. The 8-bit
// picture and mask are copies made at Continue in memory allocated at Start;
// the 8-bit output lives in the first half of each row of the host's own
// output buffer, which is written back in place.
#pragma once

#include <cstdint>

#include "host_interface/plugin_interface.h"

// The bits per sample of the host's document: its depth field, or, from a
// host that leaves it 0, the depth its image mode implies.
int32_t DocumentDepth(const FilterRecord& record);

// Holds the 8-bit copies of a 16-bit document's planes and mask for
// `pixels` pixels, releasing any earlier set first. False when there is no
// memory (nothing is then held).
bool AllocateDeepPlanes(int64_t pixels, int32_t planes, bool mask);
void ReleaseDeepPlanes();

// While it is open, the record's inData, inRowBytes, maskData and
// maskRowBytes describe the 8-bit picture, and outData takes 8-bit rows
// outRowBytes apart. Closing it gives the record back its own fields and,
// when asked to, writes the 16-bit result into outData.
class DeepDocumentView {
public:
    // Opens the view over a 16-bit document's pixels: noErr; memFullErr
    // when the planes allocated at Start do not cover them; paramErr when
    // the host's rows are too short for 16-bit samples.
    OSErr Open(FilterRecord& record, int32_t planes);
    void Close(bool writeResult);
    ~DeepDocumentView() { Close(false); }

private:
    FilterRecord* record_ = nullptr;
    int32_t planes_ = 0;
    void* inData_ = nullptr;
    int32_t inRowBytes_ = 0;
    void* maskData_ = nullptr;
    int32_t maskRowBytes_ = 0;
};
