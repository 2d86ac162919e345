/*
 * Converts JPEG, PNG and GIF files to TDib bitmaps and back, writes icons, and builds the picture
 * classes on top of those functions. The free Read and Write functions do the work with libjpeg,
 * Qt and giflib; malformed input raises EInvalidGraphic, and output that cannot be made
 * EInvalidGraphicOperation. TRasterImage holds a picture in two forms, the file's bytes in FData
 * and the decoded pixels in FImage: loading fills both, while new pixels clear the bytes until
 * GetData encodes them on request. The derived classes supply Decode and Encode, and their
 * settings either decode the kept bytes again or discard them.
 */
#include "platform/graphics/ImageCodecs.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/IcoCodec.h"
#include "platform/rtl/Exceptions.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <array>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
// jpeglib.h needs stdio first; jerror.h after it.
#include <jerror.h>

VELMIRA_CLASS_INFO(TRasterImage, table) {}
VELMIRA_CLASS_INFO(TJPEGImage, table) {}
VELMIRA_CLASS_INFO(TPngImage, table) {}
VELMIRA_CLASS_INFO(TGIFImage, table) {}
VELMIRA_CLASS_INFO(TIcon, table) {}
VELMIRA_CLASS_INFO(TWICImage, table) {}

namespace {

const QString JpegKind = QStringLiteral("JPEG");
const QString PngKind = QStringLiteral("PNG");
const QString GifKind = QStringLiteral("GIF");

const uint8_t* Bytes(const QByteArray& data) { return reinterpret_cast<const uint8_t*>(data.constData()); }

// libpng takes the memory a chunk declares before it reads the chunk, so a
// few bytes could claim gigabytes: every chunk up to the end marker must lie
// within the data. The signature has been checked.
void CheckPngChunks(const QByteArray& data)
{
    const TByteReader in(Bytes(data), size_t(data.size()), PngKind);
    // The position never passes the end: the checked signature guarantees the first 8 bytes, and
    // Require covers each chunk before the step over it, so the unsigned subtraction cannot wrap.
    // Data that stops without an end marker leaves the loop quietly and is left to the decoder to
    // judge.
    for (size_t at = 8; in.Size() - at >= 8;) {
        const uint8_t* head = in.Require(at, 8, QString());
        // PNG lengths are big-endian: 00 00 00 0D is 13, so a chunk at 8 takes 13 + 12 bytes and
        // the next starts at 33. The length is widened to size_t before 12 is added, since in 32
        // bits 0xFFFFFFF8 + 12 would come out as 4.
        const uint32_t length = uint32_t(head[0]) << 24 | uint32_t(head[1]) << 16 | uint32_t(head[2]) << 8 | head[3];
        const QLatin1String type(reinterpret_cast<const char*>(head) + 4, 4);
        // Length, type, data and check sum.
        in.Require(at, size_t(length) + 12, QStringLiteral("bloco %1 de %2 bytes além do fim").arg(type).arg(length));
        if (type == QLatin1String("IEND"))
            return;
        at += size_t(length) + 12;
    }
}

TDib ToBitCount(const TDib& source, int bitCount)
{
    // The copy goes through ARGB values pixel by pixel, so the source may have any depth or
    // channel order. The resolution is no part of the pixels and has to be carried over
    // separately.
    TDib result(source.Width(), source.Height(), bitCount);
    result.SetXPelsPerMeter(source.XPelsPerMeter());
    result.SetYPelsPerMeter(source.YPelsPerMeter());
    for (int32_t y = 0; y < source.Height(); ++y)
        for (int32_t x = 0; x < source.Width(); ++x)
            result.SetPixelArgb(x, y, source.PixelArgb(x, y));
    return result;
}

// The decoders' common form: 32-bit straight alpha only where it matters.
TDib WithoutAlphaIfOpaque(TDib image)
{
    image.DropOpaqueAlpha();
    return image;
}

TDibAlpha AlphaOf(const TDib& image)
{
    // Holds for images in the decoders' form, where 32 bits mean that the alpha is straight and in
    // use. A 32-bit bitmap from elsewhere has to pass through RasterPixels first.
    return image.BitCount() == 32 ? TDibAlpha::Straight : TDibAlpha::Ignored;
}

// The pixels as straight ARGB, whatever the source format.
QImage ArgbImage(const TDib& image, TDibAlpha alpha)
{
    return ConvertedImage(image.ToQImage(alpha), QImage::Format_ARGB32);
}

// ------------------------------------------------------------------ JPEG

// libjpeg reports fatal errors through error_exit, which must not return.
// We leave with longjmp back into the function that called libjpeg; every
// such function keeps nothing with a destructor in its frame, so the jump
// skips no C++ cleanup, and the C++ side raises the exception afterwards.
struct TJpegError {
    // Must stay the first member: libjpeg hands back a pointer to the manager, and the callbacks
    // cast it to the whole TJpegError.
    jpeg_error_mgr Manager{};
    std::jmp_buf Jump{};
    char Message[JMSG_LENGTH_MAX] = {};
};

// Formats the library's message unless one is there already, as when JpegProgress has written its
// own, then jumps to the latest setjmp on this TJpegError. The function that made that setjmp must
// still be running.
[[noreturn]] void JpegErrorExit(j_common_ptr info)
{
    auto* error = reinterpret_cast<TJpegError*>(info->err);
    if (!error->Message[0])
        (*info->err->format_message)(info, error->Message);
    std::longjmp(error->Jump, 1);
}

// Warnings are ignored except those of missing or damaged pixel data:
// libjpeg would fill the rest of the image with grey, and a cut-off or
// corrupt file is an error to us.
void JpegEmitMessage(j_common_ptr info, int level)
{
    // Negative levels are warnings, the others trace messages. The three codes chosen here become
    // fatal through the same exit as real errors, so the caller sees an ordinary failure with the
    // warning's text.
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE))
        JpegErrorExit(info);
}

// The default handler would print to stderr.
void JpegOutputMessage(j_common_ptr) {}

// A progressive file may hold any number of scans, each a pass over the
// whole image; real encoders write a dozen or so.
constexpr int MaxJpegScans = 500;

// libjpeg calls this while it works through the data, so a file is stopped at scan 501 without its
// remaining scans being decoded. The test of is_decompressor comes first because input_scan_number
// exists only in the decompressor's structure.
void JpegProgress(j_common_ptr info)
{
    if (!info->is_decompressor || reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= MaxJpegScans)
        return;
    auto* error = reinterpret_cast<TJpegError*>(info->err);
    std::snprintf(error->Message, sizeof error->Message, "more than %d scans", MaxJpegScans);
    JpegErrorExit(info);
}

// jpeg_std_error fills in the whole manager, so our handlers have to be set after it. All of this
// must precede the creation of the codec object, because creation can itself report an error.
void InstallJpegError(jpeg_common_struct& info, TJpegError& error)
{
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = JpegErrorExit;
    error.Manager.emit_message = JpegEmitMessage;
    error.Manager.output_message = JpegOutputMessage;
}

// libjpeg's own working memory (progressive coefficients, colour
// conversion) beyond this fails instead of growing.
constexpr long MaxJpegMemory = 512L * 1024 * 1024;

// Info points at Error and Progress beside it, so a decoder must not be copied or moved once it is
// set up. Info starts zeroed, which lets the destructor run even when creation failed before any
// memory was taken.
struct TJpegDecoder {
    jpeg_decompress_struct Info{};
    TJpegError Error;
    jpeg_progress_mgr Progress{};
    ~TJpegDecoder() { jpeg_destroy_decompress(&Info); }
};

// Parses the header and settles colour space, scale and speed without decoding pixels. False means
// that libjpeg jumped out and the reason is in d.Error.Message; the other steps below report
// failure in the same way.
bool JpegReadHeader(TJpegDecoder& d, const QByteArray& data, const TJpegReadOptions& options)
{
    if (setjmp(d.Error.Jump))
        return false;
    jpeg_create_decompress(&d.Info);
    // The memory limit and the progress monitor go in after creation, which clears the structure
    // and makes its memory manager.
    d.Info.mem->max_memory_to_use = MaxJpegMemory;
    d.Progress.progress_monitor = JpegProgress;
    d.Info.progress = &d.Progress;
    // The source keeps a pointer to the bytes rather than a copy, so data has to stay alive and
    // unchanged until the last row is read.
    jpeg_mem_src(&d.Info, Bytes(data), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&d.Info, TRUE);
    const J_COLOR_SPACE source = d.Info.jpeg_color_space;
    // This test has to come before the greyscale one: libjpeg converts CMYK and YCCK to nothing
    // but CMYK. JpegReadRows then makes BGR of the rows, and ReadJpeg makes grey of that if it was
    // asked for.
    if (source == JCS_CMYK || source == JCS_YCCK)
        d.Info.out_color_space = JCS_CMYK;
    else if (options.Grayscale || source == JCS_GRAYSCALE)
        d.Info.out_color_space = JCS_GRAYSCALE;
    else
        d.Info.out_color_space = JCS_EXT_BGR;
    d.Info.scale_num = 1;
    // The scale's number counts halvings: 0 keeps the full size, and 2 gives a denominator of 4,
    // so 1000 pixels across become 250.
    d.Info.scale_denom = 1u << static_cast<unsigned>(options.Scale);
    // Trades accuracy for speed, with the less exact integer DCT and plain repetition of colour
    // samples in place of interpolation.
    if (options.Performance == jpBestSpeed) {
        d.Info.dct_method = JDCT_IFAST;
        d.Info.do_fancy_upsampling = FALSE;
    }
    // Fills in output_width and output_height already, so that ReadJpeg can check the size and
    // allocate the bitmap before decoding starts.
    jpeg_calc_output_dimensions(&d.Info);
    return true;
}

// Sets its own jump target, because the one made in JpegReadHeader died when that function
// returned. For a progressive file this call takes in all the scans, so it is here that the scan
// limit mostly comes into play.
bool JpegStart(TJpegDecoder& d)
{
    if (setjmp(d.Error.Jump))
        return false;
    jpeg_start_decompress(&d.Info);
    return true;
}

// Reads every row into rows (stride bytes apart, top-down); CMYK rows go to
// the scratch row, which convert turns into the output row.
bool JpegReadRows(TJpegDecoder& d, uint8_t* rows, size_t stride, uint8_t* scratch, void (*convert)(const uint8_t*, uint8_t*, JDIMENSION, bool))
{
    // The buffers arrive as raw pointers whose owners live in ReadJpeg; a vector in this frame
    // would be skipped by the jump and never freed.
    if (setjmp(d.Error.Jump))
        return false;
    while (d.Info.output_scanline < d.Info.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline and the
        // converted CMYK row still has to land in the row just read.
        uint8_t* target = rows + size_t(d.Info.output_scanline) * stride;
        JSAMPROW row = scratch ? scratch : target;
        // A call that delivers no row is made an error; otherwise output_scanline would stand
        // still and the loop would not end.
        if (jpeg_read_scanlines(&d.Info, &row, 1) != 1)
            JpegErrorExit(reinterpret_cast<j_common_ptr>(&d.Info));
        if (scratch)
            convert(scratch, target, d.Info.output_width, d.Info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&d.Info);
    return true;
}

// Adobe writes CMYK inverted (0 is full ink); others store it plainly.
void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, JDIMENSION width, bool inverted)
{
    // Both forms are first turned into light instead of ink, so 255 means none of that ink. The
    // index 2 - channel takes blue from yellow, green from magenta and red from cyan. Plain CMYK
    // 0, 255, 255, 127 gives k = 128 and so blue 0, green 0, red 255 * 128 / 255 = 128.
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const int k = inverted ? cmyk[3] : 255 - cmyk[3];
        for (int channel = 0; channel < 3; ++channel) {
            const int ink = inverted ? cmyk[2 - channel] : 255 - cmyk[2 - channel];
            bgr[channel] = static_cast<uint8_t>(ink * k / 255);
        }
    }
}

[[noreturn]] void RaiseJpegError(const TJpegError& error)
{
    RaiseInvalidGraphic(JpegKind, QString::fromLocal8Bit(error.Message));
}

// The luminance JPEG's YCbCr carries, so grey made here matches grey that
// libjpeg makes.
uint8_t Luma(QRgb rgb) { return uint8_t((299 * qRed(rgb) + 587 * qGreen(rgb) + 114 * qBlue(rgb) + 500) / 1000); }

TDib ToGray(const TDib& source)
{
    // The luma is stored directly as the 8-bit pixel value: pure red gives (299 * 255 + 500) /
    // 1000 = 76. The weights add up to 1000, so a pixel that is grey already keeps its value.
    TDib gray(source.Width(), source.Height(), 8);
    for (int32_t y = 0; y < source.Height(); ++y)
        for (int32_t x = 0; x < source.Width(); ++x)
            gray.SetRawPixel(x, y, Luma(source.PixelArgb(x, y)));
    return gray;
}

// Owns the output buffer as well as the compressor. Buffer starts null, which makes libjpeg
// allocate it with malloc and leave it to the caller, hence free in the destructor.
struct TJpegEncoder {
    jpeg_compress_struct Info{};
    TJpegError Error;
    unsigned char* Buffer = nullptr;
    unsigned long Size = 0;
    ~TJpegEncoder()
    {
        jpeg_destroy_compress(&Info);
        std::free(Buffer);
    }
};

// The image must be Grayscale8 or RGB888, since any other format would be read as three bytes a
// pixel. WriteJpeg converts beforehand, which also keeps temporary images out of this frame, where
// a jump would skip their destructors.
bool JpegCompress(TJpegEncoder& e, const QImage& image, int quality)
{
    if (setjmp(e.Error.Jump))
        return false;
    jpeg_create_compress(&e.Info);
    jpeg_mem_dest(&e.Info, &e.Buffer, &e.Size);
    const bool gray = image.format() == QImage::Format_Grayscale8;
    e.Info.image_width = JDIMENSION(image.width());
    e.Info.image_height = JDIMENSION(image.height());
    e.Info.input_components = gray ? 1 : 3;
    e.Info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    // The order matters: the defaults follow from the input colour space set above, and they would
    // overwrite a quality or density set earlier.
    jpeg_set_defaults(&e.Info);
    jpeg_set_quality(&e.Info, quality, TRUE);
    // The bitmap counts dots per metre: 3780, about 96 dpi, becomes 37 dots per centimetre. The
    // file's fields have 16 bits, hence the cap at 65535.
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        e.Info.density_unit = 2; // dots per centimetre
        e.Info.X_density = static_cast<UINT16>(std::min(image.dotsPerMeterX() / 100, 65535));
        e.Info.Y_density = static_cast<UINT16>(std::min(image.dotsPerMeterY() / 100, 65535));
    }
    jpeg_start_compress(&e.Info, TRUE);
    while (e.Info.next_scanline < e.Info.image_height) {
        // libjpeg's row type is not const, but the compressor only reads from the row.
        // next_scanline moves on with each row written.
        auto row = const_cast<JSAMPROW>(image.constScanLine(int(e.Info.next_scanline)));
        jpeg_write_scanlines(&e.Info, &row, 1);
    }
    // Flushes the last data and sets the final Buffer and Size; neither is to be used before this
    // call.
    jpeg_finish_compress(&e.Info);
    return true;
}

// ------------------------------------------------------------------- GIF

struct TGifSource {
    // Refers to the caller's bytes, so the array must outlive the GIF handle that reads through
    // it.
    const QByteArray* Data;
    qsizetype Position = 0;
};

int GifRead(GifFileType* gif, GifByteType* buffer, int count)
{
    auto* source = static_cast<TGifSource*>(gif->UserData);
    // Near the end fewer bytes than asked for are handed over, down to none; giflib takes the
    // short count as a read error, which is how a truncated file is noticed.
    const auto available = std::min<qsizetype>(count, source->Data->size() - source->Position);
    std::memcpy(buffer, source->Data->constData() + source->Position, size_t(available));
    source->Position += available;
    return int(available);
}

int GifWrite(GifFileType* gif, const GifByteType* buffer, int count)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(buffer), count);
    return count;
}

// Decoder and encoder handles share one type but need different close functions, so the flag has
// to match the call that opened the handle. Errors while closing are dropped here, which is why
// WriteGif closes its file itself when it succeeds.
struct TGifCloser {
    bool Decoding;
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        if (Decoding)
            DGifCloseFile(gif, &error);
        else
            EGifCloseFile(gif, &error);
    }
};
using TGifFile = std::unique_ptr<GifFileType, TGifCloser>;

[[noreturn]] void RaiseGifError(int code)
{
    const char* text = GifErrorString(code);
    RaiseInvalidGraphic(GifKind, text ? QString::fromLatin1(text) : QStringLiteral("erro %1").arg(code));
}

void CheckGif(GifFileType* gif, int result)
{
    if (result == GIF_ERROR)
        RaiseGifError(gif->Error);
}

// Skips an extension, remembering the transparent index of a graphic
// control block.
void ReadGifExtension(GifFileType* gif, int& transparentIndex)
{
    int code = 0;
    GifByteType* block = nullptr;
    CheckGif(gif, DGifGetExtension(gif, &code, &block));
    // The first byte of a block is its length. A control block that giflib cannot parse is passed
    // over and leaves the index as it was; one without the transparency flag sets it to
    // NO_TRANSPARENT_COLOR, which matches no pixel.
    if (code == GRAPHICS_EXT_FUNC_CODE && block) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
            transparentIndex = control.TransparentColor;
    }
    // The remaining sub-blocks have to be read up to the terminator, or the next record would be
    // looked for in the middle of this extension.
    while (block)
        CheckGif(gif, DGifGetExtensionNext(gif, &block));
}

TDib ReadGifFrame(GifFileType* gif, int transparentIndex)
{
    CheckGif(gif, DGifGetImageDesc(gif));
    const GifImageDesc& frame = gif->Image;
    // A frame's own palette takes precedence over the one shared by the file.
    const ColorMapObject* colors = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colors)
        RaiseInvalidGraphic(GifKind, QStringLiteral("imagem sem paleta"));
    CheckImageDimensions(GifKind, frame.Width, frame.Height);
    // A logical screen of size zero is replaced by the extent of the frame: 20 pixels wide at left
    // 10 makes a bitmap 30 wide. The sums are made in 64 bits and checked before the bitmap is
    // allocated.
    const int64_t screenWidth = gif->SWidth > 0 ? gif->SWidth : int64_t(frame.Left) + frame.Width;
    const int64_t screenHeight = gif->SHeight > 0 ? gif->SHeight : int64_t(frame.Top) + frame.Height;
    CheckImageDimensions(GifKind, screenWidth, screenHeight);
    TDib image(int32_t(screenWidth), int32_t(screenHeight), 32);
    std::vector<GifPixelType> line(size_t(frame.Width));
    // Interlaced rows come in four passes: every 8th from 0, every 8th from
    // 4, every 4th from 2, every 2nd from 1.
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    // For an interlaced frame of 10 rows the file holds rows 0, 8, then 4, then 2, 6, then 1, 3,
    // 5, 7, 9. A plain frame is a single pass with step 1.
    for (int pass = 0; pass < passes; ++pass) {
        const int step = frame.Interlace ? steps[pass] : 1;
        for (int row = frame.Interlace ? starts[pass] : 0; row < frame.Height; row += step) {
            // Each row is read even when it falls below the screen, because the compressed data
            // can only be taken in sequence; the column loop then writes nothing for it.
            CheckGif(gif, DGifGetLine(gif, line.data(), frame.Width));
            const int64_t y = int64_t(frame.Top) + row;
            for (int column = 0; column < frame.Width && y < screenHeight; ++column) {
                const int64_t x = int64_t(frame.Left) + column;
                const int index = line[size_t(column)];
                // Pixels beyond the right edge and those of the transparent index are not written
                // and keep what the new bitmap holds.
                if (x >= screenWidth || index == transparentIndex)
                    continue;
                uint32_t argb = 0xFF000000u;
                // An index past the end of the palette is drawn as opaque black instead of reading
                // outside the colour table.
                if (index < colors->ColorCount) {
                    const GifColorType& c = colors->Colors[index];
                    argb |= uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
                }
                image.SetPixelArgb(int32_t(x), int32_t(y), argb);
            }
        }
    }
    return image;
}

// The colours of a picture with more than a palette holds, cut down by
// median cut: the colours (at five bits a channel) are split, box by box,
// at the median of the widest channel of the box with the widest range,
// until the palette is full; each box's colour is its pixels' average.
class TMedianCut {
public:
    static constexpr int Bins = 1 << 15;
    // Red is in the top five bits, then green, then blue: (255, 128, 8) is 31 << 10 | 16 << 5 | 1
    // = 32257. Range and the sort below rely on this layout when they shift by 10 - 5 * channel.
    static int Bin(QRgb rgb) { return (qRed(rgb) >> 3) << 10 | (qGreen(rgb) >> 3) << 5 | qBlue(rgb) >> 3; }

    // Counts the pixels of each bin, splits the used bins into boxes, then gives each box its
    // average colour. The number of colours must be from 1 to 256, since a box's number is kept in
    // one byte.
    TMedianCut(const QImage& image, size_t colors)
    {
        std::vector<uint64_t> count(Bins, 0);
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(row[x]) >= 128) {
                    const int bin = Bin(row[x]);
                    ++count[size_t(bin)];
                    // The sums keep all eight bits of each channel, so the averages are finer than
                    // the five-bit bins they are grouped by.
                    FSums[bin][0] += qRed(row[x]);
                    FSums[bin][1] += qGreen(row[x]);
                    FSums[bin][2] += qBlue(row[x]);
                }
        }
        std::vector<int> used;
        for (int bin = 0; bin < Bins; ++bin)
            if (count[size_t(bin)] > 0)
                used.push_back(bin);
        // A box is a half-open range of positions in used. The boxes cover that list without
        // overlapping, and a split reorders bins within its own box alone, so the other ranges
        // stay valid.
        std::vector<std::pair<size_t, size_t>> boxes{{0, used.size()}};
        while (boxes.size() < colors) {
            size_t widest = 0;
            int widestRange = -1, widestChannel = 0;
            for (size_t b = 0; b < boxes.size(); ++b)
                for (int channel = 0; channel < 3; ++channel) {
                    const int range = Range(used, boxes[b], channel);
                    if (range > widestRange)
                        widest = b, widestRange = range, widestChannel = channel;
                }
            // No range above zero means that each box is down to one bin, and the palette stays
            // shorter than allowed. Two different bins always differ in some channel, so a box
            // that can still be split is not missed.
            if (widestRange <= 0)
                break;
            auto [first, last] = boxes[widest];
            const auto channelOf = [&](int bin) { return (bin >> (10 - 5 * widestChannel)) & 31; };
            std::sort(used.begin() + long(first), used.begin() + long(last),
                      [&](int a, int b) { return channelOf(a) < channelOf(b); });
            uint64_t total = 0, half = 0;
            for (size_t i = first; i < last; ++i)
                total += count[size_t(used[i])];
            // The median pixel ends the first half; both halves keep a colour.
            size_t split = first;
            // Moves on until the bins up to split hold at least half the pixels. Counts of 10, 1,
            // 1, 8 stop at once, at 10 of 20.
            while (split + 1 < last && (half += count[size_t(used[split])]) * 2 < total)
                ++split;
            // Turns the median's position into the start of the second half, but leaves that half
            // at least one bin. With counts 1, 1, 8 the loop ends on the last bin, and the box is
            // cut into 1, 1 and 8 instead of leaving an empty half.
            split = std::min(split + 1, last - 1);
            boxes[widest] = {first, split};
            boxes.emplace_back(split, last);
        }
        // Bins that no opaque pixel fell into stay at 0, so Index has a meaning for the opaque
        // colours of the image that was counted, not for arbitrary ones.
        FBinIndex.assign(Bins, 0);
        for (size_t b = 0; b < boxes.size(); ++b) {
            uint64_t pixels = 0, sum[3] = {0, 0, 0};
            for (size_t i = boxes[b].first; i < boxes[b].second; ++i) {
                const int bin = used[i];
                FBinIndex[size_t(bin)] = uint8_t(b);
                pixels += count[size_t(bin)];
                for (int channel = 0; channel < 3; ++channel)
                    sum[channel] += FSums[bin][channel];
            }
            // A box has no pixels only if the image has no opaque ones; the test avoids a division
            // by zero. The mask removes the alpha byte that qRgb sets.
            FColors.push_back(pixels ? qRgb(int(sum[0] / pixels), int(sum[1] / pixels), int(sum[2] / pixels)) & 0xFFFFFF
                                     : 0);
        }
    }

    const std::vector<QRgb>& Colors() const { return FColors; }
    int Index(QRgb rgb) const { return FBinIndex[size_t(Bin(rgb))]; }

private:
    static int Range(const std::vector<int>& used, const std::pair<size_t, size_t>& box, int channel)
    {
        int low = 31, high = 0;
        for (size_t i = box.first; i < box.second; ++i) {
            const int value = (used[i] >> (10 - 5 * channel)) & 31;
            low = std::min(low, value);
            high = std::max(high, value);
        }
        // A box of one bin cannot be split, and for an empty one low and high would still hold
        // their starting values.
        return box.second - box.first < 2 ? 0 : high - low;
    }

    std::vector<std::array<uint64_t, 3>> FSums = std::vector<std::array<uint64_t, 3>>(Bins, {0, 0, 0});
    std::vector<uint8_t> FBinIndex;
    std::vector<QRgb> FColors;
};

// The palette of a GIF being written: the image's own colours when they
// fit, else the median cut of them, or the fixed colours given; a
// transparent picture keeps one more index for its holes.
class TGifPalette {
public:
    // The transparent entry takes the place of a colour, so the limit falls from 256 to 255. Fixed
    // colours are used as given and must observe the same limit; the image is not searched for
    // colours then.
    TGifPalette(const QImage& image, bool transparency, const std::vector<QRgb>& fixed)
    {
        const size_t limit = transparency ? 255 : 256;
        if (!fixed.empty()) {
            for (const QRgb rgb : fixed)
                FColors.push_back(rgb & 0xFFFFFF);
            FFixed = true;
        }
        bool many = false;
        for (int y = 0; y < image.height() && !many && !FFixed; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width() && !many; ++x) {
                if (qAlpha(row[x]) < 128)
                    continue;
                const QRgb rgb = row[x] & 0xFFFFFF;
                // The index passed in is the one the colour gets if it is new, so FIndexes and
                // FColors grow in step. A colour already known changes neither.
                if (FIndexes.emplace(rgb, int(FColors.size())).second)
                    FColors.push_back(rgb);
                // One colour over the limit settles the matter and ends both loops. The
                // half-filled FIndexes does no harm, since Index asks the median cut first.
                many = FColors.size() > limit;
            }
        }
        if (many) {
            FCut = std::make_unique<TMedianCut>(image, limit);
            FColors = FCut->Colors();
        }
        // The transparent entry comes last: with 10 colours it is index 10. Its own colour, black,
        // is not meant to be seen.
        FTransparentIndex = transparency ? int(FColors.size()) : -1;
        if (transparency)
            FColors.push_back(0);
    }

    int TransparentIndex() const { return FTransparentIndex; }
    // The threshold of 128 has to be the same here, in the constructor and in WriteGif. It is what
    // ensures that an opaque pixel of the image is found by at(), which would throw for an unknown
    // colour.
    int Index(QRgb argb)
    {
        if (qAlpha(argb) < 128 && FTransparentIndex >= 0)
            return FTransparentIndex;
        if (FCut)
            return FCut->Index(argb);
        const QRgb rgb = argb & 0xFFFFFF;
        // Fixed colours are matched on demand and remembered, so the search through the palette
        // runs once for each different colour.
        if (FFixed && !FIndexes.count(rgb))
            FIndexes.emplace(rgb, Nearest(rgb));
        return FIndexes.at(rgb);
    }
    // A colour map of a power of two entries, as GIF requires.
    ColorMapObject* MakeMap() const
    {
        // Five colours make a map of 8, the last three black. giflib copies the entries, and the
        // caller frees the map with GifFreeMapObject.
        int size = 2;
        while (size < int(FColors.size()))
            size *= 2;
        std::vector<GifColorType> colors(size_t(size), GifColorType{0, 0, 0});
        for (size_t i = 0; i < FColors.size(); ++i)
            colors[i] = {GifByteType(qRed(FColors[i])), GifByteType(qGreen(FColors[i])), GifByteType(qBlue(FColors[i]))};
        return GifMakeMapObject(size, colors.data());
    }

private:
    // The closest fixed colour (the transparent entry aside).
    int Nearest(QRgb rgb) const
    {
        // Compares squared distances in RGB, which has the same order as the distance itself;
        // among equals the first entry wins. The transparent entry is left out because its stored
        // black would otherwise attract dark pixels and turn them into holes.
        int best = 0, bestDistance = INT32_MAX;
        const int opaque = FTransparentIndex >= 0 ? FTransparentIndex : int(FColors.size());
        for (int i = 0; i < opaque; ++i) {
            const int dr = qRed(rgb) - qRed(FColors[size_t(i)]), dg = qGreen(rgb) - qGreen(FColors[size_t(i)]),
                      db = qBlue(rgb) - qBlue(FColors[size_t(i)]);
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance)
                best = i, bestDistance = distance;
        }
        return best;
    }

    std::vector<QRgb> FColors;
    // Colour without alpha to palette index: the image's own colours from the constructor, or the
    // matches found so far in a fixed palette.
    std::map<QRgb, int> FIndexes;
    std::unique_ptr<TMedianCut> FCut;
    bool FFixed = false;
    int FTransparentIndex = -1;
};

// Little-endian values appended to a growing file.
class TByteWriter {
public:
    void U16(uint16_t value) { Append(value, 2); }
    void U32(uint32_t value) { Append(value, 4); }
    QByteArray& Bytes() { return FBytes; }
    // Overwrites four bytes written before.
    void Patch32(qsizetype offset, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            FBytes[offset + i] = char((value >> (8 * i)) & 0xFF);
    }

private:
    void Append(uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            FBytes.append(char((value >> (8 * i)) & 0xFF));
    }
    QByteArray FBytes;
};

} // namespace

// ------------------------------------------------------------ free functions

TWICImageFormat DetectImageFormat(const QByteArray& head)
{
    if (head.startsWith("BM"))
        return wifBmp;
    if (head.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1A\n")))
        return wifPng;
    if (head.startsWith(QByteArrayLiteral("\xFF\xD8\xFF")))
        return wifJpeg;
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return wifGif;
    // The literals with a counted length are needed here: as a plain C string the signature would
    // end at its zero byte. II marks a little-endian TIFF and MM a big-endian one.
    if (head.startsWith(QByteArrayLiteral("II*\0")) || head.startsWith(QByteArrayLiteral("MM\0*")))
        return wifTiff;
    return wifOther;
}

TDib ReadJpeg(const QByteArray& data, const TJpegReadOptions& options)
{
    // The steps run in a fixed order: header, size check, allocation, start, rows. Exceptions are
    // raised here, after each step has returned, and not from within libjpeg's callbacks.
    TJpegDecoder decoder;
    InstallJpegError(*reinterpret_cast<jpeg_common_struct*>(&decoder.Info), decoder.Error);
    if (!JpegReadHeader(decoder, data, options))
        RaiseJpegError(decoder.Error);
    const jpeg_decompress_struct& info = decoder.Info;
    CheckImageDimensions(JpegKind, info.output_width, info.output_height);
    const bool cmyk = info.out_color_space == JCS_CMYK;
    // Grey output is one byte a pixel. CMYK is decoded to four bytes in the scratch row and stored
    // as 24-bit like other colour images.
    TDib image(int32_t(info.output_width), int32_t(info.output_height), info.out_color_space == JCS_GRAYSCALE ? 8 : 24);
    if (!JpegStart(decoder))
        RaiseJpegError(decoder.Error);
    std::vector<uint8_t> scratch(cmyk ? size_t(info.output_width) * 4 : 0);
    if (!JpegReadRows(decoder, image.Bits(), size_t(image.Stride()), cmyk ? scratch.data() : nullptr, CmykToBgr))
        RaiseJpegError(decoder.Error);
    if (info.density_unit == 1 || info.density_unit == 2) {
        // Unit 1 is dots per inch, unit 2 dots per centimetre: 72 dpi becomes 72 * 100 / 2.54 +
        // 0.5, cut to 2835 dots per metre. Without a unit the numbers give just an aspect ratio
        // and are not used.
        const double perMeter = info.density_unit == 1 ? 100 / 2.54 : 100;
        image.SetXPelsPerMeter(int32_t(info.X_density * perMeter + 0.5));
        image.SetYPelsPerMeter(int32_t(info.Y_density * perMeter + 0.5));
    }
    if (cmyk && options.Grayscale)
        return ToGray(image);
    return image; // moved: a conditional expression would copy it

}

QByteArray WriteJpeg(const TDib& image, int quality, bool grayscale)
{
    if (image.Empty())
        throw EInvalidGraphicOperation(QStringLiteral("WriteJpeg: imagem vazia"));
    // JPEG has no alpha, so the colour values are written as they are, without blending. Grey is
    // made with our own luma, the same as for a greyscale CMYK image on reading.
    const QImage source = grayscale
                              ? ConvertedImage(ToGray(image).ToQImage(), QImage::Format_Grayscale8)
                              : ConvertedImage(image.ToQImage(TDibAlpha::Ignored), QImage::Format_RGB888);
    TJpegEncoder encoder;
    InstallJpegError(*reinterpret_cast<jpeg_common_struct*>(&encoder.Info), encoder.Error);
    // Unlike SetCompressionQuality, which refuses values outside 1..100, this brings them to the
    // nearest end: 0 is written as 1.
    if (!JpegCompress(encoder, source, std::clamp(quality, 1, 100)))
        throw EInvalidGraphicOperation(QStringLiteral("WriteJpeg: ") + QString::fromLocal8Bit(encoder.Error.Message));
    // The bytes are copied out before the encoder's destructor frees its buffer.
    return QByteArray(reinterpret_cast<const char*>(encoder.Buffer), qsizetype(encoder.Size));
}

TDib ReadPng(const QByteArray& data)
{
    if (DetectImageFormat(data) != wifPng)
        RaiseInvalidGraphic(PngKind, QStringLiteral("assinatura inválida"));
    // Has to follow the signature check, on which its starting offset of 8 depends, and precede
    // the reader, which would already act on the chunk lengths.
    CheckPngChunks(data);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    CheckImageDimensions(PngKind, size.width(), size.height());
    const QImage::Format format = reader.imageFormat();
    if (format == QImage::Format_ARGB32 || format == QImage::Format_RGB32) {
        // Qt fills an image of the size and format it reads where it
        // stands: the bitmap's own store, so the pixels are held once. RGB32
        // pixels are opaque in their top byte.
        TDib image(size.width(), size.height(), 32);
        QImage target(image.Bits(), size.width(), size.height(), image.Stride(), format);
        if (!reader.read(&target) || target.size() != size)
            RaiseInvalidGraphic(PngKind, reader.errorString());
        // If Qt gave target a store of its own after all, the bitmap's memory does not hold the
        // picture and the pixels are taken from target below. constBits compares the address
        // without detaching the image.
        if (target.constBits() == image.Bits())
            return WithoutAlphaIfOpaque(std::move(image));
        return WithoutAlphaIfOpaque(
            TDib::FromQImage(ConvertedImage(std::move(target), QImage::Format_ARGB32)));
    }
    // The remaining formats, such as palette or grey, are decoded into an image of Qt's own and
    // converted afterwards.
    QImage image;
    if (!reader.read(&image) || image.size() != size)
        RaiseInvalidGraphic(PngKind, reader.errorString());
    return WithoutAlphaIfOpaque(TDib::FromQImage(ConvertedImage(std::move(image), QImage::Format_ARGB32)));
}

QByteArray WritePng(const TDib& image, TDibAlpha alpha)
{
    QImage source = ArgbImage(image, alpha);
    // Without this the file would get an alpha channel that says nothing; RGB888 leaves it out.
    if (alpha == TDibAlpha::Ignored)
        source = ConvertedImage(std::move(source), QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(source))
        throw EInvalidGraphicOperation(QStringLiteral("WritePng: ") + writer.errorString());
    return bytes;
}

TDib ReadGif(const QByteArray& data)
{
    TGifSource source{&data};
    int error = 0;
    const TGifFile gif(DGifOpen(&source, GifRead, &error), TGifCloser{true});
    if (!gif)
        RaiseGifError(error);
    int transparentIndex = NO_TRANSPARENT_COLOR;
    // Each turn consumes one record, and the first image ends the loop, so later frames of an
    // animation are not read. The control block that holds the transparent index stands before its
    // image and has been seen by then.
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        CheckGif(gif.get(), DGifGetRecordType(gif.get(), &type));
        if (type == EXTENSION_RECORD_TYPE)
            ReadGifExtension(gif.get(), transparentIndex);
        else if (type == IMAGE_DESC_RECORD_TYPE)
            return WithoutAlphaIfOpaque(ReadGifFrame(gif.get(), transparentIndex));
        else if (type == TERMINATE_RECORD_TYPE)
            RaiseInvalidGraphic(GifKind, QStringLiteral("arquivo sem imagens"));
    }
}

QByteArray WriteGif(const TDib& image, TDibAlpha alpha, const std::vector<QRgb>& palette)
{
    if (image.Empty())
        throw EInvalidGraphicOperation(QStringLiteral("WriteGif: imagem vazia"));
    const QImage source = ArgbImage(image, alpha);
    bool transparency = false;
    // A GIF pixel is either opaque or a hole: alpha below 128 counts as a hole, and a single such
    // pixel is enough to reserve the transparent index.
    for (int y = 0; y < source.height() && !transparency; ++y)
        for (int x = 0; x < source.width() && !transparency; ++x)
            transparency = qAlpha(source.pixel(x, y)) < 128;
    TGifPalette colors(source, transparency, palette);
    // Declared ahead of gif so that it is destroyed after it: closing the handle still writes to
    // bytes, even when an exception unwinds this function.
    QByteArray bytes;
    int error = 0;
    TGifFile gif(EGifOpen(&bytes, GifWrite, &error), TGifCloser{false});
    const auto check = [&](int result) {
        if (result == GIF_ERROR)
            throw EInvalidGraphicOperation(QStringLiteral("WriteGif: ") +
                                           QString::fromLatin1(GifErrorString(gif->Error)));
    };
    if (!gif)
        throw EInvalidGraphicOperation(QStringLiteral("WriteGif: ") + QString::fromLatin1(GifErrorString(error)));
    const std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(colors.MakeMap(), GifFreeMapObject);
    // The control extension belongs to GIF89a, so a transparent picture needs that version. It
    // must be set before the screen descriptor, which writes the file's signature.
    EGifSetGifVersion(gif.get(), transparency);
    check(EGifPutScreenDesc(gif.get(), source.width(), source.height(), 8, 0, map.get()));
    // The control block applies to the image that follows it and therefore goes out before the
    // image descriptor.
    if (transparency) {
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, colors.TransparentIndex()};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        check(EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, extension));
    }
    check(EGifPutImageDesc(gif.get(), 0, 0, source.width(), source.height(), false, nullptr));
    std::vector<GifPixelType> line(size_t(source.width()));
    for (int y = 0; y < source.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x)
            line[size_t(x)] = GifPixelType(colors.Index(row[x]));
        check(EGifPutLine(gif.get(), line.data(), source.width()));
    }
    // Closing writes the trailer, and a failure there would go unnoticed in TGifCloser. The handle
    // is released first so that it is not closed twice, and bytes is complete only after this
    // close.
    GifFileType* file = gif.release();
    if (EGifCloseFile(file, &error) == GIF_ERROR)
        throw EInvalidGraphicOperation(QStringLiteral("WriteGif: ") + QString::fromLatin1(GifErrorString(error)));
    return bytes;
}

QByteArray WriteIco(const TDib& image, TDibAlpha alpha)
{
    const int32_t width = image.Width(), height = image.Height();
    if (image.Empty() || width > 256 || height > 256)
        throw EInvalidGraphicOperation(
            QStringLiteral("WriteIco: um ícone tem de 1 a 256 pixels de lado (%1 x %2)").arg(width).arg(height));
    const TDib pixels = TDib::FromQImage(ArgbImage(image, alpha));
    TByteWriter out;
    out.U16(0);
    out.U16(1); // an icon
    out.U16(1); // one image
    out.Bytes().append(char(width & 0xFF)).append(char(height & 0xFF)).append(2, '\0'); // 256 is 0
    out.U16(1);  // planes
    out.U16(32); // bits per pixel
    // The image's size is not known yet, so a zero is written and replaced at the end by the count
    // of everything from infoOffset on: header, colours and mask.
    const qsizetype sizeOffset = out.Bytes().size();
    out.U32(0);
    out.U32(22); // the image follows the directory
    // The height in the header counts the colour rows and the AND mask
    // below them; the mask is set where the image is fully transparent, for
    // readers that ignore the alpha.
    const qsizetype infoOffset = out.Bytes().size();
    out.Bytes().append(pixels.PackedInfo());
    out.Patch32(infoOffset + 8, uint32_t(2 * height));
    out.Bytes().append(pixels.PackedBits());
    const int32_t maskStride = TDib::StrideFor(width, 1);
    QByteArray mask(qsizetype(maskStride) * height, '\0');
    // The mask is stored bottom-up with the leftmost pixel in the highest bit: in an image 16 rows
    // high, pixel (10, 0) sets 0x20 in byte 1 of row 15. Partly transparent pixels leave it clear.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (pixels.PixelArgb(x, y) >> 24 == 0)
                mask[qsizetype(height - 1 - y) * maskStride + x / 8] |= char(0x80 >> (x % 8));
    out.Bytes().append(mask);
    out.Patch32(sizeOffset, uint32_t(out.Bytes().size() - infoOffset));
    return out.Bytes();
}

// ------------------------------------------------------------ TRasterImage

namespace {

TDibAlpha BitmapAlpha(const TBitmap& bitmap)
{
    // Other pixel formats are taken as having no alpha, whatever the bitmap's alpha format says.
    if (bitmap.GetPixelFormat() != pf32bit && bitmap.GetPixelFormat() != pfDevice)
        return TDibAlpha::Ignored;
    switch (bitmap.GetAlphaFormat()) {
    case afDefined:
        return TDibAlpha::Straight;
    case afPremultiplied:
        return TDibAlpha::Premultiplied;
    case afIgnored:
        break;
    }
    return TDibAlpha::Ignored;
}

// Pixels taken over from elsewhere, in the decoders' form; pixels already
// in it are moved, not copied.
TDib RasterPixels(TDib source, TDibAlpha alpha)
{
    // The result is 24-bit when the alpha is ignored and 32-bit straight ARGB otherwise, which is
    // the convention AlphaOf reads the depth by.
    if (alpha == TDibAlpha::Ignored)
        return source.BitCount() == 24 ? std::move(source) : ToBitCount(source, 24);
    // The masks are compared too, because a 32-bit bitmap may keep its channels in another order.
    // Premultiplied pixels always take the conversion below.
    if (alpha == TDibAlpha::Straight && source.BitCount() == 32 && source.Masks() == DibMasksBgra)
        return source;
    return TDib::FromQImage(ArgbImage(source, alpha));
}

} // namespace

void TRasterImage::LoadFromStream(TStream& stream) { LoadFromBytes(ReadGraphicBytes(stream)); }

void TRasterImage::LoadFromBytes(const QByteArray& data)
{
    // Empty data clears the picture instead of failing in the decoder, so an empty picture that
    // was saved as no bytes can be loaded again.
    if (data.isEmpty()) {
        Assign(nullptr);
        return;
    }
    // Decoding comes first: if it raises, FImage and FData still hold the previous picture and no
    // change is announced.
    FImage = Decode(data);
    FData = data;
    Changed(this);
}

void TRasterImage::SaveToStream(TStream& stream)
{
    const QByteArray data = GetData();
    stream.WriteBuffer(data.constData(), data.size());
}

// Bytes that were loaded are returned unchanged, so saving a JPEG again loses no quality. Pixels
// that came without bytes are encoded once, and the result is kept for the next call.
QByteArray TRasterImage::GetData()
{
    if (FData.isEmpty() && !FImage.Empty())
        FData = Encode(FImage);
    return FData;
}

void TRasterImage::SetImage(TDib image)
{
    FImage = std::move(image);
    // The old bytes no longer describe the new pixels; with them gone, GetData encodes afresh.
    // Changed runs last, so that its handlers see both fields in agreement.
    FData.clear();
    Changed(this);
}

void TRasterImage::Assign(TPersistent* source)
{
    if (!source) {
        FData.clear();
        FImage = TDib();
        Changed(this);
    } else if (source->ClassType() == ClassType()) {
        // The same class shares the file format, so the bytes are taken over with the pixels and
        // nothing is encoded again. This case has to be tested before the general one below, which
        // would match as well but passes on the pixels alone.
        const auto* same = static_cast<const TRasterImage*>(source);
        FData = same->FData;
        FImage = same->FImage;
        Changed(this);
    } else if (const auto* raster = dynamic_cast<const TRasterImage*>(source)) {
        // The other class's bytes are in a foreign format and stay behind; GetData will encode the
        // pixels in this class's own format.
        SetImage(raster->FImage);
    } else if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
        SetImage(bitmap->GetEmpty() ? TDib() : RasterPixels(bitmap->GetDib(), BitmapAlpha(*bitmap)));
    } else {
        inherited::Assign(source);
    }
}

void TRasterImage::Draw(TCanvas& canvas, const TRect& rect)
{
    if (!FImage.Empty())
        DrawDib(canvas, rect, FImage, AlphaOf(FImage));
}

void TRasterImage::AssignTo(TPersistent* dest)
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest))
        bitmap->AssignDib(FImage, FImage.BitCount() == 32 ? afDefined : afIgnored);
    else
        inherited::AssignTo(dest);
}

// Applies a changed setting to the bytes in hand. Pixels that were assigned and never encoded have
// no bytes, so they stay as they are; once GetData has encoded them, the result of decoding takes
// their place.
void TRasterImage::Redecode()
{
    if (FData.isEmpty())
        return;
    FImage = Decode(FData);
    Changed(this);
}

// -------------------------------------------------------------- TJPEGImage

void TJPEGImage::SetCompressionQuality(int value)
{
    if (value < 1 || value > 100)
        throw EInvalidGraphicOperation(
            QStringLiteral("TJPEGImage.SetCompressionQuality: qualidade fora de 1..100 (%1)").arg(value));
    // Takes effect the next time the pixels are encoded. Bytes already held stay as they are until
    // Compress.
    FCompressionQuality = value;
}

void TJPEGImage::SetGrayscale(bool value)
{
    if (value == FReadOptions.Grayscale)
        return;
    // The flag is also used by Encode, so it affects files written from pixels as well as the
    // decoding of those read.
    FReadOptions.Grayscale = value;
    Redecode();
}

void TJPEGImage::SetPerformance(TJPEGPerformance value)
{
    if (value == FReadOptions.Performance)
        return;
    FReadOptions.Performance = value;
    Redecode();
}

void TJPEGImage::SetScale(TJPEGScale value)
{
    if (value == FReadOptions.Scale)
        return;
    // The kept bytes have the full size, so returning to a larger scale restores the detail, and
    // saving writes the unscaled file.
    FReadOptions.Scale = value;
    Redecode();
}

// GetData encodes only when no bytes are held, so the old ones have to go first. The present
// pixels are then compressed with the current quality and greyscale setting, on top of whatever an
// earlier compression lost.
void TJPEGImage::Compress()
{
    DropData();
    GetData();
}

void TJPEGImage::ReadData(TStream& stream) { LoadFromBytes(ReadSizedData(stream)); }

void TJPEGImage::WriteData(TStream& stream) { WriteSizedData(stream, GetData()); }

TDib TJPEGImage::Decode(const QByteArray& data) { return ReadJpeg(data, FReadOptions); }

QByteArray TJPEGImage::Encode(const TDib& image) const
{
    return WriteJpeg(image, FCompressionQuality, FReadOptions.Grayscale);
}

// ----------------------------------------------------------- PNG, GIF, ICO

TDib TPngImage::Decode(const QByteArray& data) { return ReadPng(data); }

QByteArray TPngImage::Encode(const TDib& image) const { return WritePng(image, AlphaOf(image)); }

TDib TGIFImage::Decode(const QByteArray& data) { return ReadGif(data); }

QByteArray TGIFImage::Encode(const TDib& image) const { return WriteGif(image, AlphaOf(image)); }

void TIcon::SetSize(int32_t width, int32_t height)
{
    if (width < 0 || height < 0)
        throw EInvalidGraphicOperation(QStringLiteral("TIcon.SetSize: tamanho inválido (%1 x %2)").arg(width).arg(height));
    // A zero in either direction withdraws the request, and Decode goes back to looking for 32 x
    // 32. The bytes are then decoded again, since another image of the directory may suit the new
    // size better.
    FRequestedWidth = width;
    FRequestedHeight = height;
    Redecode();
}

// The system's icon size when no other was asked for.
TDib TIcon::Decode(const QByteArray& data)
{
    const TIcoReader reader(data);
    const bool requested = FRequestedWidth > 0 && FRequestedHeight > 0;
    const int32_t width = requested ? FRequestedWidth : 32, height = requested ? FRequestedHeight : 32;
    TDib image = reader.Image(reader.IndexForSize(width, height));
    // Without a request the chosen image keeps its own size, even if the file has no 32 x 32 one.
    // A requested size is always met: 24 x 24 from a file with 16 and 32 pixel images takes the 32
    // pixel one and scales it down.
    if (!requested || (image.Width() == width && image.Height() == height))
        return image;
    return TDib::FromQImage(ConvertedImage(
        CheckedImage(image.ToQImage(TDibAlpha::Straight)
                         .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                     QSize(width, height)),
        QImage::Format_ARGB32));
}

QByteArray TIcon::Encode(const TDib& image) const { return WriteIco(image, AlphaOf(image)); }

// --------------------------------------------------------------- TWICImage

void TWICImage::SetImageFormat(TWICImageFormat value)
{
    if (value == wifWMPhoto || value == wifOther)
        throw EInvalidGraphicOperation(QStringLiteral("TWICImage.SetImageFormat: formato sem codificador (%1)")
                                           .arg(GetEnumName(value)));
    if (value == FImageFormat)
        return;
    FImageFormat = value;
    // The pixels stay, but the bytes are in the former format, so the next GetData has to encode
    // in the new one.
    DropData();
}

TDib TWICImage::Decode(const QByteArray& data)
{
    // The content decides which decoder runs, not the current FImageFormat.
    const TWICImageFormat format = DetectImageFormat(data);
    TDib image;
    switch (format) {
    case wifBmp: {
        TDib bitmap = ReadBmp(data);
        // Many 32-bit BMP files leave the fourth byte unused. Unless UsesAlpha finds it in use,
        // the picture is reduced to 24 bits.
        const TDibAlpha alpha = UsesAlpha(bitmap) ? TDibAlpha::Straight : TDibAlpha::Ignored;
        image = RasterPixels(std::move(bitmap), alpha);
        break;
    }
    case wifPng:
        image = ReadPng(data);
        break;
    case wifJpeg:
        image = ReadJpeg(data);
        break;
    case wifGif:
        image = ReadGif(data);
        break;
    case wifTiff:
        image = ReadTiff(data);
        break;
    case wifWMPhoto:
    case wifOther:
        RaiseInvalidGraphic(QStringLiteral("Imagem"), QStringLiteral("formato desconhecido"));
    }
    // Set only after decoding has succeeded, so a file that fails leaves the previous format in
    // place. From then on, new pixels are encoded in the format of the file last read.
    FImageFormat = format;
    return image;
}

QByteArray TWICImage::Encode(const TDib& image) const
{
    switch (FImageFormat) {
    case wifPng:
        return WritePng(image, AlphaOf(image));
    case wifJpeg:
        return WriteJpeg(image);
    case wifGif:
        return WriteGif(image, AlphaOf(image));
    case wifTiff:
        return WriteTiff(image, AlphaOf(image));
    case wifBmp:
    case wifWMPhoto:
    case wifOther:
        break;
    }
    return WriteBmp(image);
}
