/*
 * Reads orientation, ICC profile and picture size straight from the bytes of encoded files, and
 * puts an ICC profile into a finished PNG, JPEG or TIFF without encoding the pixels again.
 * EmbedIccProfile picks the format by signature and passes the file to one of three embedders,
 * which edit the string in place. FirstIfd and WalkJpeg do the bounds checking for the TIFF and
 * JPEG paths, readers and embedders alike, so the offsets they hand out can be read directly. The
 * embedders finish their checks before changing the file, so a false result leaves it as it was.
 */
#include "cli/embedded_profile.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

uint32_t Big16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Big32(const uint8_t* p) { return Big16(p) << 16 | Big16(p + 2); }

void PutBig16(std::string& out, uint32_t v) {
    out += char(v >> 8);
    out += char(v);
}
void PutBig32(std::string& out, uint32_t v) {
    PutBig16(out, v >> 16);
    PutBig16(out, v & 0xFFFF);
}

// Reads TIFF integers in the byte order the header names.
struct TiffReader {
    const uint8_t* data;
    size_t size;
    bool little;

    bool Valid() const {
        return size >= 8 && ((little && std::memcmp(data, "II*\0", 4) == 0) ||
                             (!little && std::memcmp(data, "MM\0*", 4) == 0));
    }
    // Neither reader checks bounds: the caller must know that `at` and the bytes after it lie
    // inside the data.
    uint32_t U16(size_t at) const {
        return little ? uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 : Big16(data + at);
    }
    uint32_t U32(size_t at) const {
        return little ? U16(at) | U16(at + 2) << 16 : Big32(data + at);
    }
};

// Only guesses the byte order from the first letter; Valid() then checks the whole signature
// against that guess. Data shorter than two bytes is not touched.
TiffReader OpenTiff(const uint8_t* data, size_t size) {
    return TiffReader{data, size, size >= 2 && data[0] == 'I'};
}

constexpr uint32_t kOrientationTag = 274;
constexpr uint32_t kIccProfileTag = 34675;
constexpr uint32_t kTiffShort = 3;
constexpr uint32_t kTiffUndefined = 7;

// The first IFD's offset and entry count, or false when they do not fit.
bool FirstIfd(const TiffReader& tiff, size_t& at, uint32_t& count) {
    if (!tiff.Valid()) return false;
    at = tiff.U32(4);
    // Valid() has ensured at least 8 bytes, so size - 2 cannot wrap. An offset below 8 would point
    // into the header itself.
    if (at < 8 || at > tiff.size - 2) return false;
    count = tiff.U16(at);
    // An entry takes 12 bytes after the 2-byte count. With 100 bytes and the IFD at 8, (100 - 8 -
    // 2) / 12 allows 7 entries. The 4-byte link after the entries is not covered by this check.
    return count <= (tiff.size - at - 2) / 12;
}

const char kIccChunkName[] = "ICC_PROFILE";  // with its terminating zero: 12 bytes
const char kExifName[] = "Exif\0";             // with its terminating zero: 6 bytes

// --- PNG ----------------------------------------------------------------------

uint32_t Crc32(const std::string& bytes, size_t from) {
    static uint32_t table[256];
    // The initializer of a local static runs once, on the first call, and fills the table before
    // it is used.
    static const bool made = [] {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        return true;
    }();
    (void)made;
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); ++i) crc = table[(crc ^ uint8_t(bytes[i])) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// A zlib stream of stored (uncompressed) blocks: valid for every inflater,
// and profiles are small next to the pixels.
std::string StoredZlib(const std::string& data) {
    std::string out = "\x78\x01";
    size_t at = 0;
    // A do loop, so that empty data still yields the one final block a stream needs. A stored
    // block holds at most 65535 bytes: 70000 bytes become blocks of 65535 and 4465.
    do {
        const size_t length = std::min<size_t>(65535, data.size() - at);
        const bool last = at + length == data.size();
        out += char(last ? 1 : 0);
        out += char(length & 0xFF);
        out += char(length >> 8);
        // The block length is followed by its ones' complement, both low byte first, unlike the
        // checksum at the end, which is high byte first.
        out += char(~length & 0xFF);
        out += char((~length >> 8) & 0xFF);
        out.append(data, at, length);
        at += length;
    } while (at < data.size());
    // Adler-32 of the uncompressed data. Both sums stay below 65521, so they fit in 16 bits each
    // when packed together.
    uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(out, b << 16 | a);
    return out;
}

bool EmbedInPng(std::string& file, const std::string& icc) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    // Signature, then IHDR, which the profile must follow.
    if (file.size() < 33 || std::memcmp(bytes + 12, "IHDR", 4) != 0 || Big32(bytes + 8) != 13) return false;
    // 8 bytes of signature, 8 of length and type, 13 of IHDR data and 4 of CRC.
    const size_t afterHeader = 33;
    // A file that names its colour space already keeps it; an sRGB chunk
    // would contradict the profile and goes.
    size_t srgbAt = 0, srgbSize = 0;
    // A chunk is 12 bytes of length, type and CRC around its data. The loop condition keeps the
    // subtraction below from wrapping, and a length running past the end rejects the file. The
    // walk stops at IDAT, since a profile has to come before the pixels.
    for (size_t at = 8; at + 12 <= file.size();) {
        const size_t length = Big32(bytes + at);
        if (length > file.size() - at - 12) return false;
        if (std::memcmp(bytes + at + 4, "iCCP", 4) == 0) return true;
        if (std::memcmp(bytes + at + 4, "sRGB", 4) == 0) {
            srgbAt = at;
            srgbSize = length + 12;
        }
        if (std::memcmp(bytes + at + 4, "IDAT", 4) == 0) break;
        at += length + 12;
    }
    std::string body = "iCCP";
    body += std::string("ICC Profile") + '\0' + '\0';  // keyword, then compression method 0
    body += StoredZlib(icc);
    if (body.size() - 4 > 0x7FFFFFFFu) return false;
    std::string chunk;
    // The length field leaves out the 4-byte type, while the CRC covers type and data, hence the -
    // 4 here and the whole body below.
    PutBig32(chunk, uint32_t(body.size() - 4));
    chunk += body;
    PutBig32(chunk, Crc32(body, 0));
    // Erase before inserting: srgbAt was measured in the unchanged file, and the new chunk would
    // shift it. The sRGB chunk lies behind IHDR, so afterHeader stays right.
    if (srgbSize != 0) file.erase(srgbAt, srgbSize);
    file.insert(afterHeader, chunk);
    return true;
}

// --- JPEG ---------------------------------------------------------------------

// Calls `visit(marker, segment data, data size)` for each segment before the
// first scan; stops early when it returns false. False when the markers run
// out of the data before a scan.
template <typename Visit>
bool WalkJpeg(const uint8_t* data, size_t size, Visit visit) {
    // Needs the start-of-image marker. Lengths are checked before `visit` runs, so a visitor may
    // read `length` bytes from its pointer. Stopping early counts as success, so callers that look
    // for something must record the find themselves.
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    size_t at = 2;
    while (at + 2 <= size) {
        if (data[at] != 0xFF) return false;
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0xDA || marker == 0xD9) return true;
        // These markers stand alone, with no length field to read.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (at + 2 > size) return false;
        const size_t length = Big16(data + at);
        // The stored length includes its own two bytes, so less than 2 is malformed; the visitor
        // gets the data without them.
        if (length < 2 || length > size - at) return false;
        if (!visit(marker, data + at + 2, length - 2)) return true;
        at += length;
    }
    return false;
}

bool EmbedInJpeg(std::string& file, const std::string& icc) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    // After the JFIF or EXIF segments that must come first.
    size_t insertAt = 2;
    bool hasProfile = false, leading = true;
    const bool walked = WalkJpeg(bytes, file.size(), [&](uint8_t marker, const uint8_t* data, size_t length) {
        if (marker == 0xE2 && length >= 14 && std::memcmp(data, kIccChunkName, 12) == 0) hasProfile = true;
        if (leading && (marker == 0xE0 || marker == 0xE1)) {
            // Offset just past this segment. Once another kind of segment appears, `leading` stays
            // false and later APP0 or APP1 segments no longer move the insertion point.
            insertAt = size_t(data - bytes) + length;
        } else {
            leading = false;
        }
        return true;
    });
    if (!walked) return false;
    if (hasProfile) return true;
    // A segment's length field goes up to 65535 and counts itself, leaving 65533 bytes, 14 of them
    // for the name, chunk number and chunk count. A 100000-byte profile is split into 65519 and
    // 34481 bytes.
    constexpr size_t kChunk = 65533 - 14;
    const size_t chunks = (icc.size() + kChunk - 1) / kChunk;
    // Number and count are one byte each, so at most 255 chunks can be written.
    if (icc.empty() || chunks > 255) return false;
    std::string segments;
    for (size_t i = 0; i < chunks; ++i) {
        const size_t length = std::min(kChunk, icc.size() - i * kChunk);
        segments += "\xFF\xE2";
        // 2 bytes for the length itself plus the 14-byte chunk header; a full chunk gives exactly
        // 65535.
        PutBig16(segments, uint32_t(length + 16));
        segments.append(kIccChunkName, 12);
        segments += char(i + 1);
        segments += char(chunks);
        segments.append(icc, i * kChunk, length);
    }
    file.insert(insertAt, segments);
    return true;
}

// --- TIFF ---------------------------------------------------------------------

void PutTiff16(std::string& out, bool little, uint32_t v) {
    if (little) {
        out += char(v);
        out += char(v >> 8);
    } else {
        PutBig16(out, v);
    }
}
void PutTiff32(std::string& out, bool little, uint32_t v) {
    if (little) {
        PutTiff16(out, true, v & 0xFFFF);
        PutTiff16(out, true, v >> 16);
    } else {
        PutBig32(out, v);
    }
}

// The first IFD is written anew after the data with one more entry, the
// profile's, and the header pointed at it; everything else stays where it is.
bool EmbedInTiff(std::string& file, const std::string& icc) {
    const TiffReader tiff = OpenTiff(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    size_t ifd = 0;
    uint32_t count = 0;
    // One more entry must still fit the 16-bit count.
    if (!FirstIfd(tiff, ifd, count) || count >= 0xFFFF) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (tiff.U16(ifd + 2 + i * 12) == kIccProfileTag) return true;
    }
    // FirstIfd vouches for the entries only; the link to the next IFD needs these 4 bytes as well.
    if (ifd + 2 + count * 12 + 4 > file.size()) return false;
    const uint32_t next = tiff.U32(ifd + 2 + count * 12);

    std::string tail;
    // TIFF wants offsets on even bytes. For a file of 1001 bytes and a profile of 500, the profile
    // goes to 1002 and the new IFD to 1502.
    if (file.size() % 2) tail += '\0';
    const size_t profileAt = file.size() + tail.size();
    tail += icc;
    if ((file.size() + tail.size()) % 2) tail += '\0';
    const size_t newIfd = file.size() + tail.size();
    // TIFF offsets are 32 bits wide, so the enlarged file has to stay within their reach.
    if (newIfd + 2 + (count + 1) * 12 + 4 > 0xFFFFFFFFu || icc.size() > 0xFFFFFFFFu) return false;

    const bool little = tiff.little;
    PutTiff16(tail, little, count + 1);
    bool placed = false;
    auto profileEntry = [&] {
        PutTiff16(tail, little, kIccProfileTag);
        PutTiff16(tail, little, kTiffUndefined);
        PutTiff32(tail, little, uint32_t(icc.size()));
        PutTiff32(tail, little, uint32_t(profileAt));
        placed = true;
    };
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = ifd + 2 + i * 12;
        // Entries must be in ascending tag order, so the profile goes in front of the first higher
        // tag, or at the end if there is none.
        if (!placed && tiff.U16(at) > kIccProfileTag) profileEntry();
        // Entries can be copied as they are: the offsets in them count from the start of the file,
        // and the data they point to does not move.
        tail.append(file, at, 12);
    }
    if (!placed) profileEntry();
    // Keeps the chain to further pages intact.
    PutTiff32(tail, little, next);

    // `tiff` points into the old buffer, so nothing may be read through it from here on; `little`
    // was copied for that reason.
    file += tail;
    std::string header;
    PutTiff32(header, little, uint32_t(newIfd));
    file.replace(4, 4, header);
    return true;
}

}  // namespace

// Gives 1, upright, whenever the tag is absent, malformed or outside 1 to 8, so callers need no
// error path.
int TiffOrientation(const uint8_t* data, size_t size) {
    const TiffReader tiff = OpenTiff(data, size);
    size_t ifd = 0;
    uint32_t count = 0;
    if (!FirstIfd(tiff, ifd, count)) return 1;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = ifd + 2 + i * 12;
        if (tiff.U16(at) != kOrientationTag) continue;
        if (tiff.U16(at + 2) != kTiffShort || tiff.U32(at + 4) != 1) return 1;
        // A single short sits in the first two bytes of the 4-byte value field in either byte
        // order, so U16 reads it correctly for both.
        const uint32_t value = tiff.U16(at + 8);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

// The result of WalkJpeg is not used, so what was found before the markers broke off still counts.
// Only the first EXIF segment sets the orientation.
JpegFacts ReadJpegFacts(const uint8_t* data, size_t size) {
    JpegFacts facts;
    std::map<int, std::string> chunks;
    int chunkCount = 0;
    bool exifSeen = false, chunksValid = true;
    WalkJpeg(data, size, [&](uint8_t marker, const uint8_t* segment, size_t length) {
        if (marker == 0xE1 && !exifSeen && length >= 6 && std::memcmp(segment, kExifName, 6) == 0) {
            exifSeen = true;
            facts.orientation = TiffOrientation(segment + 6, length - 6);
        } else if (marker == 0xE2 && length >= 14 && std::memcmp(segment, kIccChunkName, 12) == 0) {
            const int index = segment[12], total = segment[13];
            // Chunk numbers start at 1, the total must agree between segments, and emplace refuses
            // a repeated number. One bad chunk discards the profile as a whole.
            if (index < 1 || index > total || (chunkCount != 0 && total != chunkCount) ||
                !chunks.emplace(index, std::string(reinterpret_cast<const char*>(segment) + 14, length - 14))
                     .second) {
                chunksValid = false;
            }
            chunkCount = total;
        }
        return true;
    });
    // With distinct numbers from 1 to the total, a matching count means none is missing. The map
    // is ordered by number, so segments stored out of order are still joined correctly.
    if (chunksValid && chunkCount > 0 && int(chunks.size()) == chunkCount) {
        for (const auto& chunk : chunks) facts.icc += chunk.second;
    }
    return facts;
}

// Recognises PNG, GIF, BMP, JPEG and TIFF by their first bytes and decodes no pixels. `width` and
// `height` are to be used only after a true result; a TIFF with just one of the two tags sets one
// and returns false.
bool ReadHeaderSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
    auto little16 = [&](size_t at) { return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8; };
    auto little32 = [&](size_t at) { return little16(at) | little16(at + 2) << 16; };
    if (size >= 24 && std::memcmp(data, "\x89PNG\r\n\x1A\n", 8) == 0 && std::memcmp(data + 12, "IHDR", 4) == 0) {
        width = Big32(data + 16);
        height = Big32(data + 20);
        return true;
    }
    if (size >= 10 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) {
        width = little16(6);
        height = little16(8);
        return true;
    }
    if (size >= 26 && data[0] == 'B' && data[1] == 'M') {
        // A 12-byte info header is the old BMP form with 16-bit sizes; the others are read as
        // 32-bit fields.
        if (little32(14) == 12) {
            width = little16(18);
            height = little16(20);
        } else {
            // Rows stored top down have a negative height.
            width = little32(18);
            const int32_t rows = int32_t(little32(22));
            // Negating as unsigned avoids signed overflow: -480 gives 480, and even the lowest
            // int32_t gives 2147483648.
            height = rows < 0 ? uint32_t(0) - uint32_t(rows) : uint32_t(rows);
        }
        return true;
    }
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
        bool found = false;
        WalkJpeg(data, size, [&](uint8_t marker, const uint8_t* segment, size_t length) {
            // Frame headers use C0 to CF, except C4, C8 and CC, which mean other things. Their
            // data starts with one precision byte, then height before width.
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (!frame || length < 5) return true;
            height = Big16(segment + 1);
            width = Big16(segment + 3);
            found = true;
            return false;
        });
        return found;
    }
    const TiffReader tiff = OpenTiff(data, size);
    size_t ifd = 0;
    uint32_t count = 0;
    if (!FirstIfd(tiff, ifd, count)) return false;
    bool haveWidth = false, haveHeight = false;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = ifd + 2 + i * 12;
        const uint32_t tag = tiff.U16(at), type = tiff.U16(at + 2);
        // Tags 256 and 257 are width and height; a single short or long is accepted, other types
        // are passed over.
        if ((tag != 256 && tag != 257) || tiff.U32(at + 4) != 1 || (type != 3 && type != 4)) continue;
        const uint32_t value = type == 3 ? tiff.U16(at + 8) : tiff.U32(at + 8);
        (tag == 256 ? width : height) = value;
        (tag == 256 ? haveWidth : haveHeight) = true;
    }
    return haveWidth && haveHeight;
}

// True means the file carries a profile, which may be one it already had and not `icc`. An empty
// profile or another format gives false.
bool EmbedIccProfile(std::string& file, const std::string& icc) {
    if (icc.empty()) return false;
    if (file.compare(0, 8, "\x89PNG\r\n\x1A\n", 8) == 0) return EmbedInPng(file, icc);
    if (file.size() >= 2 && uint8_t(file[0]) == 0xFF && uint8_t(file[1]) == 0xD8) return EmbedInJpeg(file, icc);
    // The explicit length 4 is needed because the signatures contain a zero byte. A file shorter
    // than that merely compares unequal.
    if (file.compare(0, 4, "II*\0", 4) == 0 || file.compare(0, 4, "MM\0*", 4) == 0) return EmbedInTiff(file, icc);
    return false;
}
