// The platform metafile: an enhanced metafile with its size, shared by the
// page writers (which record into it) and the content writer (which turns
// it into a form XObject or a bitmap). A WMF is held as the EMF its
// playback gives; its kind is remembered so that it saves as a WMF again.
//
// Also here: the playback of a placeable WMF into an EMF, and the loader
// that lets the GDI+ facade open metafile images.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/Stream.h"
#include "platform/gdiplus/GdiPlusFlat.h"

namespace velmo {

class TMetafile {
public:
    virtual ~TMetafile() = default;
    virtual void Clear();
    // The picture's size in pixels of the 96-DPI reference device.
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // The header's frame, in 0.01 mm (0 when there is none).
    int32_t MMWidth() const { return FMMWidth; }
    int32_t MMHeight() const { return FMMHeight; }
    bool Enhanced() const { return FEnhanced; }
    void SetEnhanced(bool Value) { FEnhanced = Value; }
    // Also gives the frame of that size at 96 DPI.
    virtual void SetSize(int32_t Width, int32_t Height);
    // The EMF (empty before a recording completed or a load). Setting it
    // takes the frame from its header.
    const std::string& Data() const { return FData; }
    void SetData(std::string Data);
    // The EMF+ header says the picture holds EMF+ records only: its EMF
    // records draw nothing.
    bool EmfPlusOnly() const { return FEmfPlusOnly; }

    // Writes the metafile at the stream's position; nothing when empty.
    // An enhanced metafile writes its EMF, any other a placeable WMF (96
    // units per inch).
    void SaveToStream(TStream& Target) const;
    // Reads an EMF, EMF+ or WMF from the stream's position to its end;
    // the whole file must pass the validator. False (the metafile cleared)
    // otherwise.
    bool LoadFromStream(TStream& Source);
    // The loading of a picture that is to be converted: an EMF needs only
    // its header and record framing (a damaged record is the converter's to
    // skip), a placeable WMF is played into an EMF, damaged records left
    // out. False (cleared) when the data is neither.
    bool LoadForConversion(std::string_view Bytes);

protected:
    int32_t FWidth = 0, FHeight = 0;
    int32_t FMMWidth = 0, FMMHeight = 0;
    bool FEnhanced = false;
    bool FEmfPlusOnly = false;
    std::string FData;
};

namespace metafile {

// Plays a placeable WMF into an EMF on the 96-DPI reference device. The
// frame is the placeable box in 0.01 mm; the WMF's logical space is mapped
// onto it under MM_ANISOTROPIC (the box's origin and size are the first
// window, and the WMF's window records change it); each record becomes the
// EMF record that draws the same, WMF object slots mapped to EMF handles.
// Records too short for their fields are left out. Empty when the data is
// no placeable WMF or its box is empty.
std::string PlayWmfToEmf(std::string_view Wmf);

// The decoder of metafile images that the GDI+ facade is lent for a load
// (TGpImageDecoding): EMF, EMF+ and WMF are replayed at their frame's size
// in pixels (96 DPI), their resolution that of the frame.
// gsUnknownImageFormat for data that is no metafile.
TGPStatus DecodeMetafileImage(std::string_view Data, GpBitmap& Target);

}  // namespace metafile

}  // namespace velmo
