// The process-wide table through which every element and both dialogs share
// one loaded copy of each bitmap resource. Entries are reference counted and
// freed one by one; the table itself is never emptied.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr int kBitmapCacheEntries = 50;

struct JBitmapCacheEntry {
    uint32_t id = 0;     // 0 in a free entry
    int32_t count = 0;   // 0 means free
    int32_t width = 0;
    int32_t height = 0;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    int32_t dpi = 96;    // the scale the picture was drawn for
};

struct JBitmapCache {
    JBitmapCacheEntry entries[kBitmapCacheEntries];
};

// The one cache of the process.
JBitmapCache& BitmapCache();

// The entry holding id, or null.
JBitmapCacheEntry* FindCachedBitmap(uint32_t id);
