// The part of the image editors' filter plug-in interface that Torquel uses.
//
// Only the records, fields, callbacks and constants the filter relies on are
// declared here, under the interface's own names, so that building against a
// full interface header is a matter of swapping this file. The header is
// portable: a window handle is an opaque pointer-sized value, and nothing here
// needs windows.h.
//
// Both sides of the interface in this tree (the plug-in and the test host)
// compile against this header, so they agree on layout by construction.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define PI_CALLBACK __cdecl
#else
#define PI_CALLBACK
#endif

typedef int16_t OSErr;
typedef unsigned char Boolean;
typedef uint32_t DescType;
typedef uint32_t DescriptorKeyID;
typedef void* Handle;
typedef Handle PIDescriptorHandle;
typedef struct PIOpaqueReadDescriptor* PIReadDescriptor;
typedef struct PIOpaqueWriteDescriptor* PIWriteDescriptor;
// A list of keys ended by a zero key.
typedef DescriptorKeyID* DescriptorKeyIDArray;

// Result codes.
enum : OSErr {
    noErr = 0,
    // Not named by the interface: the value a filter reports for an image it
    // cannot process (fewer than three planes).
    filterImageRefusedErr = -1,
    memFullErr = -108,
    userCanceledErr = -128,
};

// Selectors passed to ENTRYPOINT.
enum : int16_t {
    filterSelectorAbout = 0,
    filterSelectorParameters = 1,
    filterSelectorPrepare = 2,
    filterSelectorStart = 3,
    filterSelectorContinue = 4,
    filterSelectorFinish = 5,
};

// What the host has to offer in the layer being filtered.
enum : int16_t {
    filterCaseFlatImageNoSelection = 1,
    filterCaseFlatImageWithSelection = 2,
    filterCaseFloatingSelection = 3,
    filterCaseEditableTransparencyNoSelection = 4,
    filterCaseEditableTransparencyWithSelection = 5,
    filterCaseProtectedTransparencyNoSelection = 6,
    filterCaseProtectedTransparencyWithSelection = 7,
};

struct Point {
    int16_t v;  // rows
    int16_t h;  // columns
};

struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

struct PlatformData {
    intptr_t hwnd;  // the host's window, owner of the filter's dialogs
};

typedef Boolean(PI_CALLBACK* TestAbortProc)(void);
typedef void(PI_CALLBACK* ProgressProc)(int32_t done, int32_t total);
typedef void(PI_CALLBACK* DisposePIHandleProc)(Handle h);

struct HandleProcs {
    int16_t handleProcsVersion;
    int16_t numHandleProcs;
    DisposePIHandleProc disposeProc;
};

typedef PIReadDescriptor(PI_CALLBACK* OpenReadDescriptorProc)(PIDescriptorHandle descriptor,
                                                                DescriptorKeyIDArray keys);
typedef OSErr(PI_CALLBACK* CloseReadDescriptorProc)(PIReadDescriptor token);
typedef Boolean(PI_CALLBACK* GetKeyProc)(PIReadDescriptor token, DescriptorKeyID* key,
                                         DescType* type, int32_t* flags);
typedef OSErr(PI_CALLBACK* GetIntegerProc)(PIReadDescriptor token, int32_t* value);

struct ReadDescriptorProcs {
    int16_t readDescriptorProcsVersion;
    int16_t numReadDescriptorProcs;
    OpenReadDescriptorProc openReadDescriptorProc;
    CloseReadDescriptorProc closeReadDescriptorProc;
    GetKeyProc getKeyProc;
    GetIntegerProc getIntegerProc;
};

typedef PIWriteDescriptor(PI_CALLBACK* OpenWriteDescriptorProc)(void);
typedef OSErr(PI_CALLBACK* CloseWriteDescriptorProc)(PIWriteDescriptor token,
                                                     PIDescriptorHandle* newDescriptor);
typedef OSErr(PI_CALLBACK* PutIntegerProc)(PIWriteDescriptor token, DescriptorKeyID key,
                                           int32_t value);

struct WriteDescriptorProcs {
    int16_t writeDescriptorProcsVersion;
    int16_t numWriteDescriptorProcs;
    OpenWriteDescriptorProc openWriteDescriptorProc;
    CloseWriteDescriptorProc closeWriteDescriptorProc;
    PutIntegerProc putIntegerProc;
};

// playInfo values.
enum : int16_t {
    plugInDialogDontDisplay = 0,
    plugInDialogDisplay = 1,
    plugInDialogSilent = 2,
};

struct PIDescriptorParameters {
    int16_t descriptorParametersVersion;
    int16_t playInfo;    // 1: the host asks for the dialog
    int16_t recordInfo;  // written by the filter when it hands back a descriptor
    PIDescriptorHandle descriptor;
    WriteDescriptorProcs* writeDescriptorProcs;
    ReadDescriptorProcs* readDescriptorProcs;
};

struct FilterRecord {
    TestAbortProc abortProc;
    ProgressProc progressProc;

    Point imageSize;
    int16_t planes;
    int16_t filterCase;
    Boolean haveMask;

    // Requested by the filter at Start.
    Rect inRect;
    int16_t inLoPlane;
    int16_t inHiPlane;
    Rect outRect;
    int16_t outLoPlane;
    int16_t outHiPlane;
    Rect maskRect;

    // Filled in by the host before Continue.
    void* inData;
    int32_t inRowBytes;
    void* outData;
    int32_t outRowBytes;
    void* maskData;
    int32_t maskRowBytes;

    PlatformData* platformData;
    HandleProcs* handleProcs;
    PIDescriptorParameters* descriptorParameters;
};

// The module's one entry point, exported under this exact name.
typedef void(PI_CALLBACK* FilterEntryPoint)(int16_t selector, FilterRecord* record, intptr_t* data,
                                            int16_t* result);
