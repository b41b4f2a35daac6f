// The records an image editor passes to a filter module, in the binary layout
// the editors use: the filter record, its handle and descriptor suites, the
// selectors and the result codes, under the interface's own names.
//
// On Windows the filter record is packed to 4 bytes, as the editors compile
// it; the offsets and sizes of every field are checked at compile time for x86
// and x86-64 below, so a field in the wrong place cannot build. The native
// build keeps natural alignment (it only talks to its own tests). The header
// is portable: a window handle is an opaque pointer-sized value, and nothing
// here needs windows.h.
//
// A host fills what it has: pointers to suites and services may be null, and
// a suite's count says how many of its procedures the host filled. Call a
// procedure only when the count covers it and the pointer is not null (see
// SuiteHas).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// On 32-bit x86 the calling convention decides who removes the arguments from the stack, so every
// procedure pointer and the entry point carry it explicitly. A module built with another default
// convention then still agrees with its host. On x86-64 the compiler accepts the word and ignores
// it.
#define PI_CALLBACK __cdecl
#else
#define PI_CALLBACK
#endif

// Sixteen bits are enough for the lowest code below, -30100, since the type reaches down to
// -32768.
typedef int16_t OSErr;
// One byte, not C++ bool: a host may put any nonzero value in it, so test it against zero and
// never against 1.
typedef unsigned char Boolean;
// The upper 16 bits hold the whole part and the lower 16 the fraction: 300.5 is 300 * 65536 +
// 32768 = 19693568.
typedef int32_t Fixed;  // 16.16
// This and the five ID types below are the same integer to the compiler, so passing a key where a
// type or unit belongs builds without a warning.
typedef uint32_t DescType;
typedef uint32_t DescriptorKeyID;
typedef uint32_t DescriptorClassID;
typedef uint32_t DescriptorEnumID;
typedef uint32_t DescriptorEnumTypeID;
typedef uint32_t DescriptorUnitID;
typedef char* Ptr;
// An untyped pointer that is not the data's address: the bytes are reached through the Ptr that
// lockProc returns. As any object pointer converts to it, the compiler does not notice a wrong
// one.
typedef void* Handle;
typedef Handle PIDescriptorHandle;
// The two token structs are never defined here, so a token can only be handed back to the host.
// Being distinct types, a read token cannot go to a write procedure by mistake, which plain
// handles would allow.
typedef struct PIOpaqueReadDescriptor* PIReadDescriptor;
typedef struct PIOpaqueWriteDescriptor* PIWriteDescriptor;
// A list of keys ended by a zero key.
typedef DescriptorKeyID* DescriptorKeyIDArray;

// Result codes.
enum : OSErr {
    noErr = 0,
    // Not named by the interface: the value the filter reports for an image
    // it cannot process (fewer than three planes).
    filterImageRefusedErr = -1,
    paramErr = -50,
    memFullErr = -108,
    nilHandleErr = -109,
    userCanceledErr = -128,
    filterBadParameters = -30100,
    filterBadMode = -30101,
};

// Selectors passed to ENTRYPOINT.
enum : int16_t {
    // These numbers are part of the binary interface and cannot be renumbered. A filtering run
    // goes through Prepare and Start, then Continue for as long as the filter keeps requesting
    // areas, then Finish.
    filterSelectorAbout = 0,
    filterSelectorParameters = 1,
    filterSelectorPrepare = 2,
    filterSelectorStart = 3,
    filterSelectorContinue = 4,
    filterSelectorFinish = 5,
};

// What the host has to offer in the layer being filtered.
enum : int16_t {
    // Parity does not tell whether there is a selection: it is present in 2, 5 and 7 and absent in
    // 1, 4 and 6, so code has to name the cases.
    filterCaseFlatImageNoSelection = 1,
    filterCaseFlatImageWithSelection = 2,
    filterCaseFloatingSelection = 3,
    filterCaseEditableTransparencyNoSelection = 4,
    filterCaseEditableTransparencyWithSelection = 5,
    filterCaseProtectedTransparencyNoSelection = 6,
    filterCaseProtectedTransparencyWithSelection = 7,
};

// imageMode values the filter meets.
enum : int16_t {
    plugInModeGrayScale = 1,
    plugInModeRGBColor = 3,
    plugInModeRGB48 = 11,  // 16-bit RGB: samples 0..32768
};

// playInfo values.
enum : int16_t {
    // These share the numbers 0 to 2 with the recordInfo values below but mean different things,
    // and both fields are int16_t, so the compiler does not catch a mix-up. A zeroed playInfo asks
    // for no dialog.
    plugInDialogDontDisplay = 0,
    plugInDialogDisplay = 1,
    plugInDialogSilent = 2,
};

// recordInfo values.
enum : int16_t {
    plugInDialogOptional = 0,
    plugInDialogRequired = 1,
    plugInDialogNone = 2,
};

// The row comes first: {10, 20} is row 10, column 20. Filling it in x, y order swaps the axes
// without any error.
struct Point {
    int16_t v;  // rows
    int16_t h;  // columns
};

// Signed 16-bit edges cannot name a row or column beyond 32767. A width or height needs a wider
// type: from -30000 to 30000 is 60000, which no longer fits int16_t.
struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// Three 16-bit components make 6 bytes with 2-byte alignment, so two padding bytes follow the
// foreground colour in the filter record: 36 + 6 = 42, and maxSpace starts at 44 on x86.
struct RGBColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};

// The monitor's description: gamma, the primaries' and white point's
// chromaticities and the ambient light, ten 16.16 values.
struct PlugInMonitor {
    Fixed values[10];
};

struct PlatformData {
    // Pointer-sized, so it holds a window handle at either word size without the platform's
    // header; the code that opens dialogs converts it.
    intptr_t hwnd;  // the host's window, owner of the filter's dialogs
};

// A nonzero answer means the user wants to stop; the filter then ends its work and reports
// userCanceledErr.
typedef Boolean(PI_CALLBACK* TestAbortProc)(void);
typedef void(PI_CALLBACK* ProgressProc)(int32_t done, int32_t total);
typedef void(PI_CALLBACK* HostProc)(int16_t selector, intptr_t* data);
// The event's real type belongs to the platform's headers, so it passes as an untyped pointer that
// the compiler cannot check.
typedef Boolean(PI_CALLBACK* ProcessEventProc)(void* event);
typedef OSErr(PI_CALLBACK* DisplayPixelsProc)(const void* source, const void* sourceRect,
                                              int32_t dstRow, int32_t dstCol, void* platformContext);
typedef OSErr(PI_CALLBACK* AdvanceStateProc)(void);
typedef OSErr(PI_CALLBACK* GetPropertyProc)(uint32_t signature, uint32_t key, int32_t index,
                                            intptr_t* simpleProperty, Handle* complexProperty);
typedef OSErr(PI_CALLBACK* ColorServicesProc)(void* info);

// --- Handles ---------------------------------------------------------------

typedef Handle(PI_CALLBACK* NewPIHandleProc)(int32_t size);
typedef void(PI_CALLBACK* DisposePIHandleProc)(Handle h);
typedef int32_t(PI_CALLBACK* GetPIHandleSizeProc)(Handle h);
typedef OSErr(PI_CALLBACK* SetPIHandleSizeProc)(Handle h, int32_t newSize);
// The address is good only while the handle stays locked. Pair each lock with an unlock, and lock
// again for a fresh address after a resize.
typedef Ptr(PI_CALLBACK* LockPIHandleProc)(Handle h, Boolean moveHigh);
typedef void(PI_CALLBACK* UnlockPIHandleProc)(Handle h);
typedef void(PI_CALLBACK* RecoverSpaceProc)(int32_t size);
typedef void(PI_CALLBACK* DisposeRegularHandleProc)(Handle h);

// The member order is the binary interface: procedures are numbered from 1 in this order, newProc
// being 1 and unlockProc 6, and those numbers are what SuiteHas takes. Inserting or moving one
// would make the filter call the wrong host procedure.
struct HandleProcs {
    int16_t handleProcsVersion;
    int16_t numHandleProcs;
    NewPIHandleProc newProc;
    DisposePIHandleProc disposeProc;
    GetPIHandleSizeProc getSizeProc;
    SetPIHandleSizeProc setSizeProc;
    LockPIHandleProc lockProc;
    UnlockPIHandleProc unlockProc;
    RecoverSpaceProc recoverSpaceProc;
    DisposeRegularHandleProc disposeRegularHandleProc;
};
// The number of procedures declared above. What a given host filled is in numHandleProcs, and that
// is the count to test against.
constexpr int16_t kCurrentHandleProcsCount = 8;

// --- Descriptors -------------------------------------------------------------

typedef PIReadDescriptor(PI_CALLBACK* OpenReadDescriptorProc)(PIDescriptorHandle descriptor,
                                                                DescriptorKeyIDArray keys);
// Ends the life of the token: no get procedure may be called with it afterwards.
typedef OSErr(PI_CALLBACK* CloseReadDescriptorProc)(PIReadDescriptor token);
// Steps to the next key and returns zero when there are no more. The get procedures take no key
// themselves: each reads the value of the key this call reached, so the returned type decides
// which one to call.
typedef Boolean(PI_CALLBACK* GetKeyProc)(PIReadDescriptor token, DescriptorKeyID* key,
                                         DescType* type, int32_t* flags);
typedef OSErr(PI_CALLBACK* GetIntegerProc)(PIReadDescriptor token, int32_t* value);
typedef OSErr(PI_CALLBACK* GetFloatProc)(PIReadDescriptor token, double* value);
typedef OSErr(PI_CALLBACK* GetUnitFloatProc)(PIReadDescriptor token, DescriptorUnitID* unit,
                                             double* value);
typedef OSErr(PI_CALLBACK* GetBooleanProc)(PIReadDescriptor token, Boolean* value);
typedef OSErr(PI_CALLBACK* GetTextProc)(PIReadDescriptor token, Handle* value);
typedef OSErr(PI_CALLBACK* GetAliasProc)(PIReadDescriptor token, Handle* value);
typedef OSErr(PI_CALLBACK* GetEnumeratedProc)(PIReadDescriptor token, DescriptorEnumID* value);
typedef OSErr(PI_CALLBACK* GetClassProc)(PIReadDescriptor token, DescriptorClassID* value);
typedef OSErr(PI_CALLBACK* GetSimpleReferenceProc)(PIReadDescriptor token, void* reference);
typedef OSErr(PI_CALLBACK* GetObjectProc)(PIReadDescriptor token, DescriptorClassID* type,
                                          PIDescriptorHandle* value);
typedef OSErr(PI_CALLBACK* GetCountProc)(PIReadDescriptor token, uint32_t* value);
// No capacity is passed, so the buffer must hold the longest possible string: a length byte and up
// to 255 characters, 256 bytes.
typedef OSErr(PI_CALLBACK* GetStringProc)(PIReadDescriptor token, unsigned char* value);
// The host pins the stored number to the limits: with 0 and 100, a stored 140 arrives as 100.
typedef OSErr(PI_CALLBACK* GetPinnedIntegerProc)(PIReadDescriptor token, int32_t min, int32_t max,
                                                 int32_t* value);
// The limits go by address here, whereas the integer form takes them by value.
typedef OSErr(PI_CALLBACK* GetPinnedFloatProc)(PIReadDescriptor token, const double* min,
                                               const double* max, double* value);
typedef OSErr(PI_CALLBACK* GetPinnedUnitFloatProc)(PIReadDescriptor token, const double* min,
                                                   const double* max, DescriptorUnitID* unit,
                                                   double* value);

// A smaller count drops procedures from the end: a count of 15 reaches getStringProc but none of
// the three pinned forms, which are numbers 16 to 18.
struct ReadDescriptorProcs {
    int16_t readDescriptorProcsVersion;
    int16_t numReadDescriptorProcs;
    OpenReadDescriptorProc openReadDescriptorProc;
    CloseReadDescriptorProc closeReadDescriptorProc;
    GetKeyProc getKeyProc;
    GetIntegerProc getIntegerProc;
    GetFloatProc getFloatProc;
    GetUnitFloatProc getUnitFloatProc;
    GetBooleanProc getBooleanProc;
    GetTextProc getTextProc;
    GetAliasProc getAliasProc;
    GetEnumeratedProc getEnumeratedProc;
    GetClassProc getClassProc;
    GetSimpleReferenceProc getSimpleReferenceProc;
    GetObjectProc getObjectProc;
    GetCountProc getCountProc;
    GetStringProc getStringProc;
    GetPinnedIntegerProc getPinnedIntegerProc;
    GetPinnedFloatProc getPinnedFloatProc;
    GetPinnedUnitFloatProc getPinnedUnitFloatProc;
};
constexpr int16_t kCurrentReadDescriptorProcsCount = 18;

typedef PIWriteDescriptor(PI_CALLBACK* OpenWriteDescriptorProc)(void);
// The descriptor exists only once this call has delivered it through newDescriptor; until then
// there is just the token, which is finished afterwards.
typedef OSErr(PI_CALLBACK* CloseWriteDescriptorProc)(PIWriteDescriptor token,
                                                     PIDescriptorHandle* newDescriptor);
typedef OSErr(PI_CALLBACK* PutIntegerProc)(PIWriteDescriptor token, DescriptorKeyID key,
                                           int32_t value);
// Floating values go by address in this suite, so the variable must live until the call returns.
typedef OSErr(PI_CALLBACK* PutFloatProc)(PIWriteDescriptor token, DescriptorKeyID key,
                                         const double* value);
typedef OSErr(PI_CALLBACK* PutUnitFloatProc)(PIWriteDescriptor token, DescriptorKeyID key,
                                             DescriptorUnitID unit, const double* value);
typedef OSErr(PI_CALLBACK* PutBooleanProc)(PIWriteDescriptor token, DescriptorKeyID key,
                                           Boolean value);
typedef OSErr(PI_CALLBACK* PutTextProc)(PIWriteDescriptor token, DescriptorKeyID key, Handle value);
typedef OSErr(PI_CALLBACK* PutAliasProc)(PIWriteDescriptor token, DescriptorKeyID key, Handle value);
// Writing names both the enumeration's type and the value, while GetEnumeratedProc hands back the
// value alone.
typedef OSErr(PI_CALLBACK* PutEnumeratedProc)(PIWriteDescriptor token, DescriptorKeyID key,
                                              DescriptorEnumTypeID type, DescriptorEnumID value);
typedef OSErr(PI_CALLBACK* PutClassProc)(PIWriteDescriptor token, DescriptorKeyID key,
                                         DescriptorClassID value);
typedef OSErr(PI_CALLBACK* PutSimpleReferenceProc)(PIWriteDescriptor token, DescriptorKeyID key,
                                                   const void* reference);
// The handle goes by value here but by address in PutScopedObjectProc. As a handle is void*,
// passing its address here by mistake still compiles.
typedef OSErr(PI_CALLBACK* PutObjectProc)(PIWriteDescriptor token, DescriptorKeyID key,
                                          DescriptorClassID type, PIDescriptorHandle value);
typedef OSErr(PI_CALLBACK* PutCountProc)(PIWriteDescriptor token, DescriptorKeyID key,
                                         uint32_t count);
typedef OSErr(PI_CALLBACK* PutStringProc)(PIWriteDescriptor token, DescriptorKeyID key,
                                          const unsigned char* value);
typedef OSErr(PI_CALLBACK* PutScopedClassProc)(PIWriteDescriptor token, DescriptorKeyID key,
                                               DescriptorClassID value);
typedef OSErr(PI_CALLBACK* PutScopedObjectProc)(PIWriteDescriptor token, DescriptorKeyID key,
                                                DescriptorClassID type, PIDescriptorHandle* value);

// The numbering differs from the read suite, which has getKeyProc in third place: putIntegerProc
// is number 3 here, getIntegerProc number 4 there.
struct WriteDescriptorProcs {
    int16_t writeDescriptorProcsVersion;
    int16_t numWriteDescriptorProcs;
    OpenWriteDescriptorProc openWriteDescriptorProc;
    CloseWriteDescriptorProc closeWriteDescriptorProc;
    PutIntegerProc putIntegerProc;
    PutFloatProc putFloatProc;
    PutUnitFloatProc putUnitFloatProc;
    PutBooleanProc putBooleanProc;
    PutTextProc putTextProc;
    PutAliasProc putAliasProc;
    PutEnumeratedProc putEnumeratedProc;
    PutClassProc putClassProc;
    PutSimpleReferenceProc putSimpleReferenceProc;
    PutObjectProc putObjectProc;
    PutCountProc putCountProc;
    PutStringProc putStringProc;
    PutScopedClassProc putScopedClassProc;
    PutScopedObjectProc putScopedObjectProc;
};
constexpr int16_t kCurrentWriteDescriptorProcsCount = 16;

struct PIDescriptorParameters {
    int16_t descriptorParametersVersion;
    int16_t playInfo;    // plugInDialogDisplay: the host asks for the dialog
    int16_t recordInfo;  // written by the filter when it hands back a descriptor
    // Comes in with the settings the host wants played back, or null without any; goes out as the
    // handle that closeWriteDescriptorProc delivered.
    PIDescriptorHandle descriptor;
    WriteDescriptorProcs* writeDescriptorProcs;
    ReadDescriptorProcs* readDescriptorProcs;
};

// --- The filter record -------------------------------------------------------

// Packed to 4 bytes on Windows: on x86-64 its pointers sit on 4-byte
// boundaries. The suites above have every member on its natural boundary.
#if defined(_WIN32)
#pragma pack(push, 4)
#endif

// The host allocates this record and both sides read and write it in place, so a field can be
// neither moved, inserted nor resized. With the 4-byte packing, abortProc sits at offset 4 on
// x86-64, where natural alignment would put it at 8.
struct FilterRecord {
    int32_t serial;
    TestAbortProc abortProc;
    ProgressProc progressProc;
    // Null when nothing has been kept yet, so the filter must be ready to create it and fill in
    // defaults.
    Handle parameters;  // the filter's own, kept by the host between runs
    Point imageSize;
    int16_t planes;
    Rect filterRect;  // the selection's bounds
    RGBColor background;
    RGBColor foreground;
    int32_t maxSpace;
    int32_t bufferSpace;
    // Requested by the filter at Start and Continue.
    Rect inRect;
    // Planes count from 0 and both ends are included: all three planes of an RGB image are 0 to 2.
    int16_t inLoPlane;
    int16_t inHiPlane;
    Rect outRect;
    int16_t outLoPlane;
    int16_t outHiPlane;
    // Filled in by the host before Continue.
    void* inData;
    // The distance between row starts, which can exceed the visible width. Compute offsets in a
    // pointer-sized type: row 30000 at 80000 bytes a row is 2400000000, beyond int32_t.
    int32_t inRowBytes;
    // Belongs to the current request only: read the pointer and its row step again at each
    // Continue instead of keeping them.
    void* outData;
    int32_t outRowBytes;
    Boolean isFloating;
    Boolean haveMask;
    // Set by the host with a selection: while it stays set, the host blends
    // the filter's output through the selection itself.
    Boolean autoMask;
    Rect maskRect;
    // A filter that applies this mask itself must clear autoMask, or the selection counts twice: a
    // half-selected pixel would get about a quarter of the effect.
    void* maskData;
    int32_t maskRowBytes;
    // One byte per component in the image's own colour mode, unlike the 16-bit RGB colours above.
    uint8_t backColor[4];
    uint8_t foreColor[4];
    uint32_t hostSig;
    HostProc hostProcs;
    int16_t imageMode;
    Fixed imageHRes;
    Fixed imageVRes;
    Point floatCoord;
    Point wholeSize;
    PlugInMonitor monitor;
    // Test this for null before reading hwnd from it.
    PlatformData* platformData;
    // A suite not declared in this header: the untyped pointer keeps the following fields in
    // place.
    void* bufferProcs;
    void* resourceProcs;
    ProcessEventProc processEvent;
    DisplayPixelsProc displayPixels;
    HandleProcs* handleProcs;
    Boolean supportsDummyChannels;
    Boolean supportsAlternateLayouts;
    int16_t wantLayout;
    int16_t filterCase;
    int16_t dummyPlaneValue;
    void* premiereHook;
    AdvanceStateProc advanceState;
    Boolean supportsAbsolute;
    Boolean wantsAbsolute;
    GetPropertyProc getPropertyObsolete;
    Boolean cannotUndo;
    Boolean supportsPadding;
    int16_t inputPadding;
    int16_t outputPadding;
    int16_t maskPadding;
    uint8_t samplingSupport;
    uint8_t reservedByte;
    // A rate of 1.0 is stored as 65536; writing a plain 1 would mean 1/65536.
    Fixed inputRate;
    Fixed maskRate;
    ColorServicesProc colorServices;
    // The plane counts come in this order for the input, then for the output and absolute groups:
    // an RGB layer with transparency has 3 here and 1 in the next field, making plane 3 the
    // transparency.
    int16_t inLayerPlanes;
    int16_t inTransparencyMask;
    int16_t inLayerMasks;
    int16_t inInvertedLayerMasks;
    int16_t inNonLayerPlanes;
    int16_t outLayerPlanes;
    int16_t outTransparencyMask;
    int16_t outLayerMasks;
    int16_t outInvertedLayerMasks;
    int16_t outNonLayerPlanes;
    int16_t absLayerPlanes;
    int16_t absTransparencyMask;
    int16_t absLayerMasks;
    int16_t absInvertedLayerMasks;
    int16_t absNonLayerPlanes;
    int16_t inPreDummyPlanes;
    int16_t inPostDummyPlanes;
    int16_t outPreDummyPlanes;
    int16_t outPostDummyPlanes;
    // With the row step these locate a sample in any layout: row * inRowBytes + column *
    // inColumnBytes + plane * inPlaneBytes. For interleaved RGB bytes with 300-byte rows, row 2,
    // column 5, plane 1 is at 600 + 15 + 1 = 616.
    int32_t inColumnBytes;
    int32_t inPlaneBytes;
    int32_t outColumnBytes;
    int32_t outPlaneBytes;
    void* imageServicesProcs;
    void* propertyProcs;
    int16_t inTileHeight;
    int16_t inTileWidth;
    Point inTileOrigin;
    int16_t absTileHeight;
    int16_t absTileWidth;
    Point absTileOrigin;
    int16_t outTileHeight;
    int16_t outTileWidth;
    Point outTileOrigin;
    int16_t maskTileHeight;
    int16_t maskTileWidth;
    Point maskTileOrigin;
    PIDescriptorParameters* descriptorParameters;
    // The host's buffer for a string with a leading length byte, so at most 255 characters fit.
    unsigned char* errorString;
    void* channelPortProcs;
    void* documentInfo;
    void* sSPBasic;
    void* plugInRef;
    int32_t depth;
    void* iCCprofileData;
    int32_t iCCprofileSize;
    int32_t canUseICCProfiles;
    // Ends at 396 + 54 = 450 on x86 and 554 on x86-64; padding to a multiple of 4 gives the record
    // sizes checked below, 452 and 556.
    uint8_t reserved[54];
};

#if defined(_WIN32)
#pragma pack(pop)
#endif

// True when the suite's count covers procedure number `index` (from 1, in
// the suite's order) and the host filled that pointer.
template <typename Suite, typename Procedure>
bool SuiteHas(const Suite* suite, int16_t count, int index, Procedure procedure) {
    // The arguments are evaluated before this null test, so a caller that takes the count and
    // procedure out of the suite must test the suite pointer first. The count matters even for a
    // non-null pointer: with a count of 3, procedure 5 is refused.
    return suite && count >= index && procedure != nullptr;
}

// The module's one entry point, exported under this exact name.
typedef void(PI_CALLBACK* FilterEntryPoint)(int16_t selector, FilterRecord* record, intptr_t* data,
                                            int16_t* result);

#if defined(_WIN32)
// The layout the editors use, field by field: a wrong type or order here
// fails the build of either Windows module.
#if UINTPTR_MAX == 0xFFFFFFFFu
#define PI_LAYOUT(record, field, x86, x64) \
    static_assert(offsetof(record, field) == (x86), #record "::" #field " is out of place")
#else
// Each use gives both offsets but a build compares only its own, so a wrong x86 number goes
// unnoticed in the x86-64 build, and the reverse.
#define PI_LAYOUT(record, field, x86, x64) \
    static_assert(offsetof(record, field) == (x64), #record "::" #field " is out of place")
#endif
// Catches what the offsets cannot: a field added or resized at the end, with nothing after it to
// shift.
#define PI_SIZE(record, x86, x64) \
    static_assert(sizeof(record) == (sizeof(void*) == 4 ? (x86) : (x64)), #record " has the wrong size")

PI_LAYOUT(FilterRecord, serial, 0, 0);
PI_LAYOUT(FilterRecord, abortProc, 4, 4);
PI_LAYOUT(FilterRecord, progressProc, 8, 12);
PI_LAYOUT(FilterRecord, parameters, 12, 20);
PI_LAYOUT(FilterRecord, imageSize, 16, 28);
PI_LAYOUT(FilterRecord, planes, 20, 32);
PI_LAYOUT(FilterRecord, filterRect, 22, 34);
PI_LAYOUT(FilterRecord, background, 30, 42);
PI_LAYOUT(FilterRecord, foreground, 36, 48);
PI_LAYOUT(FilterRecord, maxSpace, 44, 56);
PI_LAYOUT(FilterRecord, bufferSpace, 48, 60);
PI_LAYOUT(FilterRecord, inRect, 52, 64);
PI_LAYOUT(FilterRecord, inLoPlane, 60, 72);
PI_LAYOUT(FilterRecord, inHiPlane, 62, 74);
PI_LAYOUT(FilterRecord, outRect, 64, 76);
PI_LAYOUT(FilterRecord, outLoPlane, 72, 84);
PI_LAYOUT(FilterRecord, outHiPlane, 74, 86);
PI_LAYOUT(FilterRecord, inData, 76, 88);
PI_LAYOUT(FilterRecord, inRowBytes, 80, 96);
PI_LAYOUT(FilterRecord, outData, 84, 100);
PI_LAYOUT(FilterRecord, outRowBytes, 88, 108);
PI_LAYOUT(FilterRecord, isFloating, 92, 112);
PI_LAYOUT(FilterRecord, haveMask, 93, 113);
PI_LAYOUT(FilterRecord, autoMask, 94, 114);
PI_LAYOUT(FilterRecord, maskRect, 96, 116);
PI_LAYOUT(FilterRecord, maskData, 104, 124);
PI_LAYOUT(FilterRecord, maskRowBytes, 108, 132);
PI_LAYOUT(FilterRecord, backColor, 112, 136);
PI_LAYOUT(FilterRecord, foreColor, 116, 140);
PI_LAYOUT(FilterRecord, hostSig, 120, 144);
PI_LAYOUT(FilterRecord, hostProcs, 124, 148);
PI_LAYOUT(FilterRecord, imageMode, 128, 156);
PI_LAYOUT(FilterRecord, imageHRes, 132, 160);
PI_LAYOUT(FilterRecord, imageVRes, 136, 164);
PI_LAYOUT(FilterRecord, floatCoord, 140, 168);
PI_LAYOUT(FilterRecord, wholeSize, 144, 172);
PI_LAYOUT(FilterRecord, monitor, 148, 176);
// Each pointer placed earlier widens the gap between the columns by 4: seven precede this field,
// and 216 - 188 = 28. The same count checks any other line of the table.
PI_LAYOUT(FilterRecord, platformData, 188, 216);
PI_LAYOUT(FilterRecord, bufferProcs, 192, 224);
PI_LAYOUT(FilterRecord, resourceProcs, 196, 232);
PI_LAYOUT(FilterRecord, processEvent, 200, 240);
PI_LAYOUT(FilterRecord, displayPixels, 204, 248);
PI_LAYOUT(FilterRecord, handleProcs, 208, 256);
PI_LAYOUT(FilterRecord, supportsDummyChannels, 212, 264);
PI_LAYOUT(FilterRecord, supportsAlternateLayouts, 213, 265);
PI_LAYOUT(FilterRecord, wantLayout, 214, 266);
PI_LAYOUT(FilterRecord, filterCase, 216, 268);
PI_LAYOUT(FilterRecord, dummyPlaneValue, 218, 270);
PI_LAYOUT(FilterRecord, premiereHook, 220, 272);
PI_LAYOUT(FilterRecord, advanceState, 224, 280);
PI_LAYOUT(FilterRecord, supportsAbsolute, 228, 288);
PI_LAYOUT(FilterRecord, wantsAbsolute, 229, 289);
PI_LAYOUT(FilterRecord, getPropertyObsolete, 232, 292);
PI_LAYOUT(FilterRecord, cannotUndo, 236, 300);
PI_LAYOUT(FilterRecord, supportsPadding, 237, 301);
PI_LAYOUT(FilterRecord, inputPadding, 238, 302);
PI_LAYOUT(FilterRecord, outputPadding, 240, 304);
PI_LAYOUT(FilterRecord, maskPadding, 242, 306);
PI_LAYOUT(FilterRecord, samplingSupport, 244, 308);
PI_LAYOUT(FilterRecord, reservedByte, 245, 309);
PI_LAYOUT(FilterRecord, inputRate, 248, 312);
PI_LAYOUT(FilterRecord, maskRate, 252, 316);
PI_LAYOUT(FilterRecord, colorServices, 256, 320);
PI_LAYOUT(FilterRecord, inLayerPlanes, 260, 328);
PI_LAYOUT(FilterRecord, inTransparencyMask, 262, 330);
PI_LAYOUT(FilterRecord, inLayerMasks, 264, 332);
PI_LAYOUT(FilterRecord, inInvertedLayerMasks, 266, 334);
PI_LAYOUT(FilterRecord, inNonLayerPlanes, 268, 336);
PI_LAYOUT(FilterRecord, outLayerPlanes, 270, 338);
PI_LAYOUT(FilterRecord, outTransparencyMask, 272, 340);
PI_LAYOUT(FilterRecord, outLayerMasks, 274, 342);
PI_LAYOUT(FilterRecord, outInvertedLayerMasks, 276, 344);
PI_LAYOUT(FilterRecord, outNonLayerPlanes, 278, 346);
PI_LAYOUT(FilterRecord, absLayerPlanes, 280, 348);
PI_LAYOUT(FilterRecord, absTransparencyMask, 282, 350);
PI_LAYOUT(FilterRecord, absLayerMasks, 284, 352);
PI_LAYOUT(FilterRecord, absInvertedLayerMasks, 286, 354);
PI_LAYOUT(FilterRecord, absNonLayerPlanes, 288, 356);
PI_LAYOUT(FilterRecord, inPreDummyPlanes, 290, 358);
PI_LAYOUT(FilterRecord, inPostDummyPlanes, 292, 360);
PI_LAYOUT(FilterRecord, outPreDummyPlanes, 294, 362);
PI_LAYOUT(FilterRecord, outPostDummyPlanes, 296, 364);
PI_LAYOUT(FilterRecord, inColumnBytes, 300, 368);
PI_LAYOUT(FilterRecord, inPlaneBytes, 304, 372);
PI_LAYOUT(FilterRecord, outColumnBytes, 308, 376);
PI_LAYOUT(FilterRecord, outPlaneBytes, 312, 380);
PI_LAYOUT(FilterRecord, imageServicesProcs, 316, 384);
PI_LAYOUT(FilterRecord, propertyProcs, 320, 392);
PI_LAYOUT(FilterRecord, inTileHeight, 324, 400);
PI_LAYOUT(FilterRecord, inTileWidth, 326, 402);
PI_LAYOUT(FilterRecord, inTileOrigin, 328, 404);
PI_LAYOUT(FilterRecord, absTileHeight, 332, 408);
PI_LAYOUT(FilterRecord, absTileWidth, 334, 410);
PI_LAYOUT(FilterRecord, absTileOrigin, 336, 412);
PI_LAYOUT(FilterRecord, outTileHeight, 340, 416);
PI_LAYOUT(FilterRecord, outTileWidth, 342, 418);
PI_LAYOUT(FilterRecord, outTileOrigin, 344, 420);
PI_LAYOUT(FilterRecord, maskTileHeight, 348, 424);
PI_LAYOUT(FilterRecord, maskTileWidth, 350, 426);
PI_LAYOUT(FilterRecord, maskTileOrigin, 352, 428);
PI_LAYOUT(FilterRecord, descriptorParameters, 356, 432);
PI_LAYOUT(FilterRecord, errorString, 360, 440);
PI_LAYOUT(FilterRecord, channelPortProcs, 364, 448);
PI_LAYOUT(FilterRecord, documentInfo, 368, 456);
PI_LAYOUT(FilterRecord, sSPBasic, 372, 464);
PI_LAYOUT(FilterRecord, plugInRef, 376, 472);
PI_LAYOUT(FilterRecord, depth, 380, 480);
// 484 is no multiple of 8, so this line holds on x86-64 only with the packing in force.
PI_LAYOUT(FilterRecord, iCCprofileData, 384, 484);
PI_LAYOUT(FilterRecord, iCCprofileSize, 388, 492);
PI_LAYOUT(FilterRecord, canUseICCProfiles, 392, 496);
PI_LAYOUT(FilterRecord, reserved, 396, 500);
PI_SIZE(FilterRecord, 452, 556);

PI_LAYOUT(HandleProcs, handleProcsVersion, 0, 0);
PI_LAYOUT(HandleProcs, numHandleProcs, 2, 2);
// The two 16-bit fields fill 4 bytes; on x86-64 natural alignment adds 4 more before the first
// pointer.
PI_LAYOUT(HandleProcs, newProc, 4, 8);
PI_LAYOUT(HandleProcs, disposeProc, 8, 16);
PI_LAYOUT(HandleProcs, getSizeProc, 12, 24);
PI_LAYOUT(HandleProcs, setSizeProc, 16, 32);
PI_LAYOUT(HandleProcs, lockProc, 20, 40);
PI_LAYOUT(HandleProcs, unlockProc, 24, 48);
PI_LAYOUT(HandleProcs, recoverSpaceProc, 28, 56);
PI_LAYOUT(HandleProcs, disposeRegularHandleProc, 32, 64);
PI_SIZE(HandleProcs, 36, 72);

PI_LAYOUT(PIDescriptorParameters, descriptorParametersVersion, 0, 0);
PI_LAYOUT(PIDescriptorParameters, playInfo, 2, 2);
PI_LAYOUT(PIDescriptorParameters, recordInfo, 4, 4);
// At 8 in both builds: three 16-bit fields end at 6 and either pointer size rounds that up to 8.
PI_LAYOUT(PIDescriptorParameters, descriptor, 8, 8);
PI_LAYOUT(PIDescriptorParameters, writeDescriptorProcs, 12, 16);
PI_LAYOUT(PIDescriptorParameters, readDescriptorProcs, 16, 24);
PI_SIZE(PIDescriptorParameters, 20, 32);

PI_LAYOUT(ReadDescriptorProcs, numReadDescriptorProcs, 2, 2);
PI_LAYOUT(ReadDescriptorProcs, openReadDescriptorProc, 4, 8);
PI_LAYOUT(ReadDescriptorProcs, closeReadDescriptorProc, 8, 16);
PI_LAYOUT(ReadDescriptorProcs, getKeyProc, 12, 24);
PI_LAYOUT(ReadDescriptorProcs, getIntegerProc, 16, 32);
// The last of 18 pointers has 17 before it: 4 + 17 * 4 = 72 and 8 + 17 * 8 = 144. The offsets
// checked here are those of the first four pointers and this one; the order of those between rests
// on the declaration alone.
PI_LAYOUT(ReadDescriptorProcs, getPinnedUnitFloatProc, 72, 144);
PI_SIZE(ReadDescriptorProcs, 4 + 18 * 4, 8 + 18 * 8);

PI_LAYOUT(WriteDescriptorProcs, numWriteDescriptorProcs, 2, 2);
PI_LAYOUT(WriteDescriptorProcs, openWriteDescriptorProc, 4, 8);
PI_LAYOUT(WriteDescriptorProcs, closeWriteDescriptorProc, 8, 16);
PI_LAYOUT(WriteDescriptorProcs, putIntegerProc, 12, 24);
// Fifteen pointers come first: 4 + 15 * 4 = 64 and 8 + 15 * 8 = 128.
PI_LAYOUT(WriteDescriptorProcs, putScopedObjectProc, 64, 128);
PI_SIZE(WriteDescriptorProcs, 4 + 16 * 4, 8 + 16 * 8);

PI_SIZE(PlatformData, 4, 8);
// Points, rectangles, colours and the monitor lie in the filter record by value, so a change in
// one of these sizes would shift the fields after it.
PI_SIZE(Point, 4, 4);
PI_SIZE(Rect, 8, 8);
PI_SIZE(RGBColor, 6, 6);
PI_SIZE(PlugInMonitor, 40, 40);

#undef PI_LAYOUT
#undef PI_SIZE
#endif
