#pragma once
// The settings of one print job as a printer takes them: our own structure
// in place of the platform's DEVMODE, with the same fields and flags, so the
// reports that keep "device settings" keep exactly these.
//
// A report stores them as opaque bytes (ToBytes, FromBytes). The layout,
// all little-endian:
//   offset  size  content
//   0       4     "VDMD"
//   4       2     version (1)
//   6       4     size of the whole block in bytes
//   10      4     Fields (DM_* bits: which of the values below are set)
//   14      2     Orientation   (DMORIENT_*)
//   16      2     PaperSize     (paper code, PaperSizes.h)
//   18      2     PaperLength   (tenths of a millimetre)
//   20      2     PaperWidth    (tenths of a millimetre)
//   22      2     Copies
//   24      2     DefaultSource (bin code, DMBIN_*)
//   26      2     PrintQuality  (horizontal pixels per inch)
//   28      2     Color         (DMCOLOR_*)
//   30      2     Duplex        (DMDUP_*)
//   32      2     YResolution   (vertical pixels per inch)
//   34      2     Collate       (DMCOLLATE_*)
//   36      ...   DeviceName, then FormName: each a 16-bit count of UTF-16
//                 code units (at most 255) and the units
// A later version may only append; a block of version 1 ends after FormName.

#include <QByteArray>
#include <QString>

#include <cstdint>

constexpr uint32_t DM_ORIENTATION = 0x1, DM_PAPERSIZE = 0x2, DM_PAPERLENGTH = 0x4, DM_PAPERWIDTH = 0x8,
                   DM_COPIES = 0x100, DM_DEFAULTSOURCE = 0x200, DM_PRINTQUALITY = 0x400, DM_COLOR = 0x800,
                   DM_DUPLEX = 0x1000, DM_YRESOLUTION = 0x2000, DM_COLLATE = 0x8000, DM_FORMNAME = 0x10000;
constexpr int16_t DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2;
constexpr int16_t DMCOLOR_MONOCHROME = 1, DMCOLOR_COLOR = 2;
constexpr int16_t DMDUP_SIMPLEX = 1, DMDUP_VERTICAL = 2, DMDUP_HORIZONTAL = 3;
constexpr int16_t DMCOLLATE_FALSE = 0, DMCOLLATE_TRUE = 1;
// Paper sources.
constexpr int16_t DMBIN_UPPER = 1, DMBIN_LOWER = 2, DMBIN_MIDDLE = 3, DMBIN_MANUAL = 4, DMBIN_ENVELOPE = 5,
                  DMBIN_ENVMANUAL = 6, DMBIN_AUTO = 7, DMBIN_TRACTOR = 8, DMBIN_SMALLFMT = 9,
                  DMBIN_LARGEFMT = 10, DMBIN_LARGECAPACITY = 11, DMBIN_CASSETTE = 14, DMBIN_FORMSOURCE = 15,
                  DMBIN_USER = 256;

struct TDeviceMode {
    QString DeviceName;
    uint32_t Fields = 0;
    int16_t Orientation = DMORIENT_PORTRAIT;
    int16_t PaperSize = 0;
    int16_t PaperLength = 0;
    int16_t PaperWidth = 0;
    int16_t Copies = 1;
    int16_t DefaultSource = DMBIN_AUTO;
    int16_t PrintQuality = 0;
    int16_t Color = DMCOLOR_COLOR;
    int16_t Duplex = DMDUP_SIMPLEX;
    int16_t YResolution = 0;
    int16_t Collate = DMCOLLATE_FALSE;
    QString FormName;

    bool Has(uint32_t field) const { return (Fields & field) != 0; }
    void Set(uint32_t field) { Fields |= field; }
    void Clear(uint32_t field) { Fields &= ~field; }

    // No printer's settings pass what a 16-bit size and a 16-bit driver part
    // describe: a larger block is refused before anything is read for it.
    static constexpr int64_t MaxBlockSize = 2 * 65535;

    QByteArray ToBytes() const;
    // EReadError when the bytes are not such a block, are cut short, carry a
    // text longer than allowed or a size that is not theirs.
    static TDeviceMode FromBytes(const QByteArray& bytes);

    friend bool operator==(const TDeviceMode&, const TDeviceMode&) = default;
};
